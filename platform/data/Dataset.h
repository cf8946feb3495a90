#pragma once
// A statement or a whole table on one connection, held as a client-side
// snapshot: opening reads every row, and the rows stay as read until the
// dataset is closed and opened again or refreshed. It has a current row, a
// state (browse, edit, insert) and signals that bound controls and links follow.
#include "ColumnStore.h"
#include "FieldDef.h"
#include "KeyIndex.h"
#include "RowOrder.h"
#include "SnapshotLoader.h"
#include "StoreVersion.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <vector>

class Connection;
class DataSource;

class Dataset : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(QStringList sql READ sql)
    Q_PROPERTY(int recordCount READ recordCount)
    Q_PROPERTY(QString tableName READ tableName)

public:
    enum class State { Inactive, Browse, Edit, Insert };
    Q_ENUM(State)

    Dataset(const QString& name, Connection* connection, QObject* parent = nullptr);
    ~Dataset() override;

    // --- configuration ---
    // A whole-table dataset: opening reads the table, writes go to it by its key.
    void setTableName(const QString& table);
    QString tableName() const { return m_table; }
    // A statement's rows are written back to `table` by `keyField`; `columns`
    // maps the statement's field names to the table's columns (fields absent
    // from the map are read-only).
    void setUpdateTable(const QString& table, const QString& keyField, const QHash<QString, QString>& columns);
    // Fixed field properties applied on every open (widths, read-only, hidden).
    void setFieldDefaults(const QList<FieldDef>& defaults);
    Connection* connection() const { return m_connection; }

    // --- statement text (SQL line slots) ---
    QStringList sql() const { return m_sql; }
    void setSql(const QStringList& lines);
    // Closes the dataset, then overwrites line n; the line count never changes.
    void setSqlLine(int n, const QString& text);
    void addSqlLine(const QString& text);
    void clearSql();

    // --- parameters, bound by name ---
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    void clearParams();

    // --- open, close, execute ---
    void open();
    // Opens with rows read ahead (by a worker thread on a connection of its
    // own) from selectText() with params(): the same as open() from then on.
    void open(SnapshotLoader::Snapshot&& rows);
    // The statement that opening runs: the joined lines, or a whole table's select.
    QString selectText() const;
    QVariantMap params() const { return m_params; }
    void close();
    void refresh();
    int execute();
    bool active() const { return m_active; }

    // --- fields and rows ---
    int fieldCount() const { return int(m_fields.size()); }
    const FieldDef& field(int i) const { return m_fields[i]; }
    int fieldIndex(const QString& name) const; // without regard to case; -1 if none
    int recordCount() const { return int(m_visible.size()); }
    bool isEmpty() const { return m_visible.empty(); }
    QVariant value(int row, int field) const;
    QVariant value(int field) const;              // current row
    QVariant value(const QString& field) const;   // current row; throws if no such field
    QString displayText(int row, int field) const;
    // Sets a field of the current row, starting an edit from browse.
    void setValue(int field, const QVariant& value);
    void setValue(const QString& field, const QVariant& value);

    // --- navigation ---
    int recNo() const { return m_current; } // visible row, -1 when empty
    void first();
    void prior();
    void next();
    void last();
    void moveTo(int row);
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }

    // --- editing ---
    State state() const { return m_state; }
    bool canModify() const;
    void edit();
    void insert();
    // Writes the pending change of this dataset's row; throws, keeping it, when it cannot.
    void post();
    // Writes the pending changes of every linked detail, then this one's: what
    // every move does first, so a failure leaves master and details where they were.
    // A new row that no field was set in is dropped instead.
    void postPending();
    void cancel();
    void deleteRecord();

    // --- master-detail ---
    // The detail field(s) the link selects on (the index's first field).
    void setIndexFieldNames(const QString& fields);
    // The field the link selects on: the first of the index fields.
    QString linkFieldName() const;
    void setMasterSource(DataSource* source);
    DataSource* masterSource() const { return m_masterSource; }
    // Empty switches the link off; the master source stays set.
    void setMasterFields(const QString& fields);
    QString masterFields() const { return m_masterFields; }

    // --- every row held, whatever a link or filter shows ---
    // For indexes built over the snapshot; rows are numbered as held.
    int heldRowCount() const { return m_store.rowCount(); }
    bool heldRowDeleted(int heldRow) const { return m_deleted[std::size_t(heldRow)]; }
    QVariant heldValue(int heldRow, int field) const { return m_store.get(heldRow, field); }
    // Shows only the held rows `accept` takes, wherever every row would show
    // (no active link): a filter over rows in memory, no query. Pending
    // changes are written first; the first row shown becomes current and the
    // details follow it. It stays across reopening; an empty function ends it.
    void setRowFilter(std::function<bool(int heldRow)> accept);

    // --- sorting the rows held ---
    // What closing, writing line n and opening again would show, without
    // reading: when the store says its update table has not changed since
    // the rows were read, they are put in the order of `term` (then by key,
    // as the statement's ORDER BY returns them once opening adds the key),
    // line n is written and the dataset announces a close and an open.
    // For a statement that reads its update table alone, every row shown
    // (no link, no row filter). Pending changes are written first. False,
    // with nothing but those changes done, when the rows cannot be reused.
    bool reorderAs(int line, const QString& text, const RowOrder::Term& term);
    // Whether the store says nothing changed in the update table since the rows were read.
    bool heldRowsCurrent() const;
    // The update table's version as the connection tells it now (unknown without one).
    StoreVersion updateTableVersion() const;

    std::size_t storeBytes() const { return m_store.bytesUsed(); }
    const ColumnStore& store() const { return m_store; }
    // Bytes held by the snapshots of these datasets together.
    static std::size_t storeBytes(std::initializer_list<const Dataset*> datasets);

signals:
    void activeChanged(bool active);
    void opened();
    void closed();
    void rowsReset();             // the set of visible rows changed
    void currentChanged(int row); // the current row moved (or was re-selected)
    void rowChanged(int row);     // values of a visible row changed
    void stateChanged(Dataset::State state);
    void posted();                // a change reached the database

private:
    QString inKeyOrder(const QString& sql) const;
    void announceOpened();
    void announceClosed();
    void describeFields(const std::vector<SnapshotLoader::Column>& columns);
    void applyFieldDefaults();
    void buildIndex();
    void resolveLinkField();
    void selectRows();
    void selectAllRows();
    void setCurrent(int row, bool forceSignal = false);
    void setState(State s);
    void requireActive(const char* what) const;
    void requireCurrent(const char* what) const;
    int storeRow() const { return m_visible[m_current]; }
    bool linkActive() const;
    bool masterKey(qint64* key, bool* hasRow) const;
    int linkField() const { return m_linkField; }
    QString updateTable() const { return m_table.isEmpty() ? m_updateTable : m_table; }
    int keyField() const;
    QString keyColumn() const;
    void postEdit();
    void postInsert();
    void rereadRow(int row);
    void postDetails();
    bool followsMaster() const;
    void attachMaster();
    void onMasterChanged();
    [[noreturn]] void fail(const QString& message) const;

    Connection* m_connection;
    QString m_table;
    QString m_updateTable;
    QString m_keyFieldName;
    QHash<QString, QString> m_columnMap; // lower-case field name -> base column
    QList<FieldDef> m_defaults;
    QStringList m_sql;
    QVariantMap m_params;

    bool m_active = false;
    std::vector<FieldDef> m_fields;
    ColumnStore m_store;
    StoreVersion m_readVersion; // taken before the rows were read
    std::vector<bool> m_deleted;
    std::vector<int> m_visible;
    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;

    State m_state = State::Inactive;
    QVariantList m_original; // current row before edit()
    bool m_modified = false; // a field was set since edit() or insert()

    QString m_indexFields;
    QString m_masterFields;
    QPointer<DataSource> m_masterSource;
    QPointer<Dataset> m_master;
    QList<QMetaObject::Connection> m_masterConnections;
    QList<QPointer<Dataset>> m_details; // linked to this one as their master
    KeyIndex m_index;
    int m_linkField = -1;       // field index of linkFieldName(), kept as the fields change
    int m_fieldsVersion = 0;    // counts the times m_fields was rebuilt
    mutable int m_masterField = -1;        // field of the master the key is read from ...
    mutable int m_masterFieldVersion = -1; // ... as of this version of the master's fields
    std::function<bool(int)> m_rowFilter;
};
