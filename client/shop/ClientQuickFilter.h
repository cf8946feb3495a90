#pragma once
// Narrows the client list to the clients a quick-find text finds, among the
// rows the client list and the car table already hold: no query per
// keystroke. The index over those rows is built again whenever either
// dataset is read again; a blank text shows the list as the search left it.
#include "QuickFind.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

class Dataset;

class ClientQuickFilter : public QObject {
    Q_OBJECT
public:
    ClientQuickFilter(Dataset* clients, Dataset* cars, QObject* parent = nullptr);
    ~ClientQuickFilter() override;

    // Filters the client list by `text`; throws DatabaseError when a pending
    // change of the current client could not be written first.
    void setText(const QString& text);
    QString text() const { return m_text; }

private:
    bool filtering() const { return !QuickFind::isBlank(m_text); }
    void rebuild();
    void onClientsOpened();
    void onCarsOpened();
    void applyFilter();

    QPointer<Dataset> m_clients;
    QPointer<Dataset> m_cars;
    QuickFind m_find;
    std::shared_ptr<std::vector<char>> m_hits = std::make_shared<std::vector<char>>();
    QString m_text;
    bool m_stale = true;
};
