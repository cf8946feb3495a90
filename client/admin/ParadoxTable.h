#pragma once
// One Paradox table file read through pxlib: its fields, the code page its
// text is written in, and its records with that text decoded.
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QVariant>
#include <stdexcept>

struct px_doc;

class ParadoxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ParadoxTable {
public:
    enum class Kind { Text, Number, Other };
    struct Field {
        QString name;
        Kind kind;
        int type; // pxlib's field type
    };
    struct Record {
        // Text as QString, numbers as double, an empty field as a null QVariant.
        QVariantList values;
        // Why a value could not be read (text the code page does not have); empty when all were.
        QString problem;
    };

    // Throws ParadoxError naming the file when it cannot be read as a Paradox
    // table or names a code page we cannot decode.
    explicit ParadoxTable(const QString& path);
    ~ParadoxTable();
    ParadoxTable(const ParadoxTable&) = delete;
    ParadoxTable& operator=(const ParadoxTable&) = delete;

    // The file as a clerk would name it.
    QString path() const { return m_path; }
    const QList<Field>& fields() const { return m_fields; }
    // Index of the field of that name, matched without regard to case; -1 if none.
    int fieldIndex(const QString& name) const;
    int codePage() const { return m_codePage; }
    int recordCount() const;
    // Record `index`, counted from 0 in the file's order.
    Record record(int index) const;

private:
    QVariant textValue(const char* bytes, int length, const QString& field, QString* problem) const;

    QString m_path;
    px_doc* m_doc = nullptr;
    mutable QString m_lastMessage; // pxlib's last complaint, which explains a failed call
    QList<Field> m_fields;
    int m_codePage = 0;
    mutable QStringDecoder m_decoder;
};
