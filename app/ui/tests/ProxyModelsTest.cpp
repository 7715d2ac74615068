/*
 * Checks two layered list models against in-memory rows: one inserts a header row before each run
 * of tests that share a group, the other joins several models end to end. Rows enter through
 * attachRows, which makes the source model reset; the grouping proxy builds its own rows from that
 * signal, so it is connected first and filled afterwards. Later changes come either from a new
 * attachRows (a reset) or from setRows on the fixture (a data change), and the tests tell the two
 * apart by the signals passed on. Writes travel the other way, from proxy index to source model to
 * the scripted service, whose recorded calls show what arrived.
 */
#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QSignalSpy>

#include <string>
#include <vector>

#include <ui/ConcatProxyModel.h>
#include <ui/GroupProxyModel.h>
#include <ui/testing/ScriptedBenchmarkService.h>
#include <ui/testing/UiDictionaryFixture.h>

#include "ListFixtures.h"

namespace {

using namespace list_fixtures;

class ProxyTest : public ::testing::Test {
protected:
    // The header test relies on this entry: group "high" has to be shown as "High tier" while its
    // raw value stays readable.
    static void SetUpTestSuite() {
        ui_testing::loadEnglish({{QStringLiteral("high"), QStringLiteral("High tier")}});
    }
    // The collector is checked after every test, so a warning from a watched model fails the test
    // even when its own expectations hold.
    void TearDown() override { EXPECT_TRUE(collector.warnings().empty()) << ::testing::PrintToString(collector.warnings()); }

    // Each proxy row as "H<source row>" for a header or "T<source row>" for a test.
    static std::vector<std::string> shape(const GroupProxyModel& proxy) {
        // A test row gives no valid value for GroupRowRole, which toBool() reads as false, hence
        // "T". A header maps to the first source row of its run, so groups A A B give H0 T0 T1 H2
        // T2.
        std::vector<std::string> rows;
        for (int row = 0; row < proxy.rowCount(); ++row) {
            const QModelIndex index = proxy.index(row, 0);
            rows.push_back((index.data(GroupRowRole).toBool() ? "H" : "T") +
                           std::to_string(proxy.mapToSource(index).row()));
        }
        return rows;
    }
    // The proxy is connected before the rows are attached because it fills itself only when its
    // source resets; in the opposite order it would stay empty. The fixture is kept so that a test
    // can replace the rows later without a reset.
    void groupTests(std::vector<TestRow> rows) {
        proxy.setSourceModel(&tests);
        collector.watch(&proxy);
        cursor = attachRows(tests, std::move(rows), &fixture);
    }

    // Members are destroyed in reverse order: the cursor goes before the models, the proxy before
    // its source, and the collector outlives both.
    WarningCollector collector;
    TestListModel tests;
    GroupProxyModel proxy;
    CursorPtr cursor;
    std::shared_ptr<ui_testing::FixtureCursor<ui_testing::TestColumns>> fixture;
};

TEST_F(ProxyTest, HeadersOpenEveryRunOfAGroup) {
    struct Case {
        const char* name;
        std::vector<std::string> groups;
        std::vector<std::string> rows;
    };
    // Grouping goes by neighbouring rows, not by distinct names: in A B A the second A opens a
    // header of its own, H2. An empty source yields no header at all.
    const Case cases[] = {
        {"A A B", {"A", "A", "B"}, {"H0", "T0", "T1", "H2", "T2"}},
        {"A B A", {"A", "B", "A"}, {"H0", "T0", "H1", "T1", "H2", "T2"}},
        {"one group", {"A", "A", "A"}, {"H0", "T0", "T1", "T2"}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<TestRow> rows;
        for (std::size_t i = 0; i < c.groups.size(); ++i) {
            rows.push_back(testRow("t" + std::to_string(i), c.groups[i]));
        }
        GroupProxyModel grouped;
        collector.watch(&grouped);
        grouped.setSourceModel(&tests);
        // From the second case on, the source still holds the previous case's rows here, so a
        // count of 0 shows that connecting alone reads nothing.
        EXPECT_EQ(grouped.rowCount(), 0) << c.name << ": no rows before the source resets";
        cursor = attachRows(tests, rows);
        EXPECT_EQ(shape(grouped), c.rows) << c.name;
        EXPECT_EQ(grouped.columnCount(), 2);
    }
}

struct NoGroup {
    static constexpr std::array<const char*, 2> names{"title", "isChecked"};
};

// Without a group column the rows count as a single run, so one header stands before all three.
TEST_F(ProxyTest, SourceWithoutGroupColumnGetsOneHeader) {
    CursorListModel plain;
    proxy.setSourceModel(&plain);
    collector.watch(&proxy);
    const CursorPtr held = attachRows<NoGroup>(
        plain, {{{text("a"), integer(1)}}, {{text("b"), integer(0)}}, {{text("c"), integer(1)}}});
    EXPECT_EQ(shape(proxy), (std::vector<std::string>{"H0", "T0", "T1", "T2"}));
}

// A header's state counts only the tests that can be chosen; the last argument of testRow, when
// false, marks one that cannot. A has 2 of 3 checked and is partial. D has one checked test beside
// a blocked one and is checked. E has nothing to choose and is unchecked.
TEST_F(ProxyTest, HeaderCheckStateSummarisesItsTests) {
    groupTests({testRow("a1", "A", 1), testRow("a2", "A", 1), testRow("a3", "A", 0), testRow("b1", "B", 1),
                testRow("b2", "B", 1), testRow("c1", "C", 0), testRow("c2", "C", 0), testRow("d1", "D", 0, false),
                testRow("d2", "D", 1), testRow("e1", "E", 0, false), testRow("e2", "E", 0, false),
                testRow("f1", "F", 0), testRow("f2", "F", 0, false)});
    ASSERT_EQ(shape(proxy), (std::vector<std::string>{"H0", "T0", "T1", "T2", "H3", "T3", "T4", "H5", "T5", "T6",
                                                       "H7", "T7", "T8", "H9", "T9", "T10", "H11", "T11", "T12"}));
    // A header's proxy row is its first source row plus the number of headers before it: D starts
    // at source row 7 after three headers, so it is at row 10.
    EXPECT_EQ(proxy.index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
    EXPECT_EQ(proxy.index(4, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(proxy.index(7, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(proxy.index(10, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked)
        << "every test that can be chosen is, beside one that cannot";
    EXPECT_EQ(proxy.index(13, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked) << "no test can be chosen";
    EXPECT_EQ(proxy.index(16, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(proxy.index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked) << "a test answers its own state";
}

TEST_F(ProxyTest, HeaderAnswersItsOwnRolesAndTheFirstTestsFlags) {
    groupTests({testRow("a1", "high", 1, false), testRow("a2", "high", 1)});
    const QModelIndex header = proxy.index(0, 0);
    EXPECT_EQ(header.data(Qt::DisplayRole).toString(), QStringLiteral("High tier"));
    EXPECT_EQ(header.data(GroupRole).toString(), QStringLiteral("high"));
    EXPECT_TRUE(header.data(GroupRowRole).toBool());
    // The header maps to the first test's source row, yet must not pass on that test's tooltip or
    // id. Only the flags are taken from it, so a disabled first test disables the header even
    // though a2 is enabled.
    EXPECT_FALSE(header.data(Qt::ToolTipRole).isValid());
    EXPECT_FALSE(header.data(IdRole).isValid());
    EXPECT_EQ(header.flags(), tests.flags(tests.index(0, 0)));
    EXPECT_FALSE(header.flags().testFlag(Qt::ItemIsEnabled)) << "the first test is disabled";
    EXPECT_EQ(proxy.index(2, 0).data(Qt::DisplayRole).toString(), QStringLiteral("a2"));
    EXPECT_FALSE(proxy.index(2, 0).data(GroupRowRole).isValid());
}

TEST_F(ProxyTest, SettingAHeaderOnlyAsksForTheGroup) {
    ui_testing::ScriptedBenchmarkService service;
    tests.setBenchmarkService(&service);
    groupTests({testRow("a1", "A", 1), testRow("a2", "A", 0)});
    QSignalSpy asked(&proxy, &GroupProxyModel::setGroupData);
    const QModelIndex header = proxy.index(0, 0);
    // Writing to a header returns true but only emits setGroupData with the index, value and role.
    // Applying it to the group is left to the receiver; none is connected here, so the state stays
    // partial and the service hears nothing.
    EXPECT_TRUE(proxy.setData(header, int(Qt::Checked), Qt::CheckStateRole));
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.at(0).at(0).value<QModelIndex>(), header);
    EXPECT_EQ(asked.at(0).at(1).toInt(), 2);
    EXPECT_EQ(asked.at(0).at(2).toInt(), Qt::CheckStateRole);
    EXPECT_EQ(header.data(Qt::CheckStateRole).toInt(), Qt::PartiallyChecked) << "the proxy changes nothing itself";
    EXPECT_TRUE(service.calls().empty());

    // Proxy row 2 is source row 1, a2. The service gets 1 for chosen, not Qt::Checked, which is 2.
    EXPECT_TRUE(proxy.setData(proxy.index(2, 0), int(Qt::Checked), Qt::CheckStateRole));
    EXPECT_EQ(service.calls(), (std::vector<std::string>{"setTestSelection a2 1"})) << "a test row goes to its source";
    EXPECT_EQ(asked.count(), 1);
}

TEST_F(ProxyTest, ColumnOneIsEmpty) {
    groupTests({testRow("a1", "A", 1)});
    // One test gives two rows, so the loop covers a header and a test. Column 1 has valid indexes
    // but maps to no source cell and refuses writes.
    for (int row = 0; row < proxy.rowCount(); ++row) {
        const QModelIndex cell = proxy.index(row, 1);
        ASSERT_TRUE(cell.isValid());
        EXPECT_FALSE(cell.data(Qt::DisplayRole).isValid());
        EXPECT_EQ(cell.flags(), Qt::NoItemFlags);
        EXPECT_FALSE(proxy.setData(cell, 2, Qt::CheckStateRole));
        EXPECT_FALSE(proxy.mapToSource(cell).isValid());
    }
    EXPECT_FALSE(proxy.setData(QModelIndex(), 2, Qt::CheckStateRole));
}

TEST_F(ProxyTest, DataChangeRebuildsAndReportsEveryRow) {
    groupTests({testRow("a1", "A", 0), testRow("a2", "A", 0), testRow("b1", "B", 0)});
    QSignalSpy changed(&proxy, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&proxy, &QAbstractItemModel::modelReset);
    // b1 moves into group A, so its header disappears and five rows become four. The reported
    // range, rows 0 to 3, is that of the rebuilt list.
    std::vector<TestRow> swapped{testRow("a1", "A", 1), testRow("a2", "A", 1), testRow("b1", "A", 1)};
    fixture->setRows(swapped);
    EXPECT_EQ(reset.count(), 0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(shape(proxy), (std::vector<std::string>{"H0", "T0", "T1", "T2"}));
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>(), proxy.index(0, 0));
    EXPECT_EQ(changed.at(0).at(1).value<QModelIndex>(), proxy.index(3, 0));
    EXPECT_EQ(proxy.index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST_F(ProxyTest, NewSourceIsFollowedFromItsNextReset) {
    groupTests({testRow("a1", "A")});
    TestListModel other;
    const CursorPtr held = attachRows(other, {testRow("x", "X"), testRow("y", "Y")});
    proxy.setSourceModel(&other);
    EXPECT_EQ(proxy.rowCount(), 2) << "the old rows stay until the new source changes";
    // Two groups here would make four rows if the proxy still listened to its former source.
    cursor = attachRows(tests, {testRow("a1", "A"), testRow("a2", "B")});
    EXPECT_EQ(proxy.rowCount(), 2) << "the previous source is disconnected";
    const CursorPtr again = attachRows(other, {testRow("x", "X"), testRow("y", "Y")});
    EXPECT_EQ(shape(proxy), (std::vector<std::string>{"H0", "T0", "H1", "T1"}));
}

TEST_F(ProxyTest, HidingRowsWithoutResultsTakesEffectAtTheNextRebuild) {
    CursorListModel results;
    proxy.setSourceModel(&results);
    collector.watch(&proxy);
    // Four tests in three groups make 7 rows. With hiding on, the two "Results_NA" rows go, and
    // B's header with them as its only test is gone. Source numbers are kept: A's header still
    // maps to hidden row 0, while its remaining test is T1.
    const std::vector<ResultRow> rows{resultRow("a1", "A", "Results_NA"), resultRow("a2", "A", "1200 points"),
                                      resultRow("b1", "B", "Results_NA"), resultRow("c1", "C", "900 points")};
    CursorPtr held = attachRows(results, rows);
    EXPECT_EQ(shape(proxy), (std::vector<std::string>{"H0", "T0", "T1", "H2", "T2", "H3", "T3"}));
    proxy.setHideRowsWithoutResults(true);
    EXPECT_EQ(proxy.rowCount(), 7) << "nothing changes before the rebuild";
    held = attachRows(results, rows);
    EXPECT_EQ(shape(proxy), (std::vector<std::string>{"H0", "T1", "H3", "T3"}))
        << "a header stays while a test of its group does";
    proxy.setHideRowsWithoutResults(false);
    held = attachRows(results, rows);
    EXPECT_EQ(proxy.rowCount(), 7);
}

// --- ConcatProxyModel ---

TEST_F(ProxyTest, ConcatenationMapsRowsToTheirSource) {
    TestListModel first;
    TestListModel second;
    const CursorPtr a = attachRows(first, {testRow("a0", "A"), testRow("a1", "A"), testRow("a2", "A")});
    const CursorPtr b =
        attachRows(second, {testRow("b0", "B"), testRow("b1", "B"), testRow("b2", "B"), testRow("b3", "B")});
    ConcatProxyModel concat;
    collector.watch(&concat);
    EXPECT_TRUE(concat.roleNames().isEmpty());
    EXPECT_EQ(concat.columnCount(), 0);
    // Unlike the grouping proxy, the concatenation counts rows that its sources already hold when
    // they are added: 3 + 4 = 7.
    concat.addSourceModel(&first);
    concat.addSourceModel(&second);
    EXPECT_EQ(concat.rowCount(), 7);
    EXPECT_EQ(concat.roleNames(), first.roleNames());
    struct Case {
        int row;
        const QAbstractItemModel* source;
        int sourceRow;
    };
    // The cases take both ends of each source. Rows 0 to 2 belong to the first; from row 3 on, the
    // first source's 3 rows are subtracted, so row 6 is row 3 of the second.
    for (const Case& c : {Case{0, &first, 0}, Case{2, &first, 2}, Case{3, &second, 0}, Case{6, &second, 3}}) {
        const QModelIndex mapped = concat.mapToSource(concat.index(c.row, 0));
        EXPECT_EQ(mapped.model(), c.source) << c.row;
        EXPECT_EQ(mapped.row(), c.sourceRow) << c.row;
    }
    EXPECT_FALSE(concat.mapToSource(concat.index(7, 0)).isValid());
    EXPECT_EQ(concat.index(6, 0).data().toString(), QStringLiteral("b3"));
    EXPECT_FALSE(concat.data(QModelIndex()).isValid());
    EXPECT_EQ(concat.flags(QModelIndex()), Qt::NoItemFlags);
    EXPECT_FALSE(concat.setData(QModelIndex(), 2, Qt::CheckStateRole));
}

TEST_F(ProxyTest, ConcatenationForwardsWritesAndReportsChangesAsAWhole) {
    ui_testing::ScriptedBenchmarkService service;
    tests.setBenchmarkService(&service);
    groupTests({testRow("a1", "A", 0), testRow("a2", "A", 0)});
    ConfigurationListModel configurations;
    configurations.setBenchmarkService(&service);
    const CursorPtr held =
        attachRows(configurations, {configurationRow(0, "Card", "GL", true), configurationRow(1, "Chip", "GL", false)});
    ConcatProxyModel concat;
    collector.watch(&concat);
    // Two configurations take rows 0 and 1; the grouped tests follow with their header at row 2
    // and a1 and a2 at rows 3 and 4.
    concat.addSourceModel(&configurations);
    concat.addSourceModel(&proxy);
    EXPECT_EQ(concat.columnCount(), 2) << "the widest source";
    EXPECT_FALSE(concat.mapToSource(concat.index(0, 1)).isValid()) << "the list model has one column";
    EXPECT_TRUE(concat.index(0, 0).data(DeviceRowRole).toBool());
    EXPECT_TRUE(concat.index(2, 0).data(GroupRowRole).toBool());

    EXPECT_TRUE(concat.setData(concat.index(1, 0), 2, Qt::CheckStateRole));
    // Row 3 passes through both proxies: it is row 1 of the grouping proxy, then source row 0, a1.
    EXPECT_TRUE(concat.setData(concat.index(3, 0), 2, Qt::CheckStateRole));
    EXPECT_EQ(service.calls(), (std::vector<std::string>{"selectConfiguration 1", "setTestSelection a1 1"}));

    QSignalSpy changed(&concat, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&concat, &QAbstractItemModel::modelReset);
    std::vector<TestRow> swapped{testRow("a1", "A", 1), testRow("a2", "A", 0)};
    // Only a1 changes, but the report spans the whole concatenation, from the first cell to row 4,
    // column 1, including the configurations.
    fixture->setRows(swapped);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>(), concat.index(0, 0));
    EXPECT_EQ(changed.at(0).at(1).value<QModelIndex>(), concat.index(4, 1));
    // The reset climbs from the tests through the grouping proxy to the concatenation. Two
    // configurations, one header and one test leave 4 rows.
    cursor = attachRows(tests, {testRow("a1", "A", 1)});
    EXPECT_EQ(reset.count(), 1) << "a source reset resets the concatenation";
    EXPECT_EQ(concat.rowCount(), 4);
}

} // namespace
