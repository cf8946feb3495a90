#pragma once
// A throwaway shop database in a temporary folder for the control tests, with
// the few rows each test needs.
#include "Connection.h"
#include "Dataset.h"
#include "StoreSchema.h"
#include "TestBackend.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <memory>

class ShopDatabase {
public:
    ShopDatabase()
    {
        static int serial = 0;
        m_conn = std::make_unique<Connection>(
            QStringLiteral("controls%1").arg(++serial),
            TestBackend::freshStore(m_dir.path(), QStringLiteral("shop.db")),
            StoreSchema::shop());
        m_conn->create();
    }

    Connection* connection() const { return m_conn.get(); }

    // Customers named Name1..NameN, surnames Surname1..SurnameN.
    void addCustomers(int count)
    {
        QSqlDatabase db = m_conn->database();
        db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("insert into customer (Name, Lmane, Phone) values (?, ?, ?)"));
        for (int i = 1; i <= count; ++i) {
            q.addBindValue(QStringLiteral("Name%1").arg(i));
            q.addBindValue(QStringLiteral("Surname%1").arg(i));
            q.addBindValue(QStringLiteral("555%1").arg(i));
            q.exec();
        }
        db.commit();
    }

    // The database's own answer, not the dataset's snapshot.
    QVariant scalar(const QString& sql) const
    {
        QSqlQuery q(m_conn->database());
        if (!q.exec(sql) || !q.next())
            return {};
        return q.value(0);
    }

    std::unique_ptr<Dataset> table(const QString& name) const
    {
        auto ds = std::make_unique<Dataset>(QStringLiteral("ADOTable3"), m_conn.get());
        ds->setTableName(name);
        return ds;
    }

    // A statement without an update table: rows can be read, never changed.
    std::unique_ptr<Dataset> readOnlyQuery(const QString& sql) const
    {
        auto ds = std::make_unique<Dataset>(QStringLiteral("ADOQuery7"), m_conn.get());
        ds->setSql({sql});
        return ds;
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Connection> m_conn;
};
