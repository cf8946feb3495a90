#include "SnakeRules.h"

#include <QTest>

class SnakeRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void placeholder() { QCOMPARE(SnakeRules::stepOf(SnakeRules::Left), QPoint(-15, 0)); }
};

QTEST_GUILESS_MAIN(SnakeRulesTest)
#include "tst_snake_rules.moc"
