/*
 * Runs a list model and its configuration and test variants over in-memory cursors whose columns
 * and cells each test spells out. A test builds rows, wraps them in a cursor through attachRows or
 * a scripted service, hands the cursor to the model and reads the answers back through data, flags
 * and roleNames. Replacing the cursor's rows later drives the model's signals, which spies count.
 * ModelTest routes Qt's messages into a list for the length of a test, so an objection from a
 * watching model tester becomes a failure at TearDown.
 */
#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <QAbstractItemModelTester>
#include <QIcon>
#include <QSignalSpy>

#include <memory>
#include <string>
#include <vector>

#include <ui/CursorListModel.h>
#include <ui/testing/FixtureCursor.h>
#include <ui/testing/ScriptedBenchmarkService.h>

namespace {

using namespace ui_testing;

// Every column of the role table, in an order of our own.
struct AllColumns {
    // Position ties a name to its cell in fullRow: _id is the 18th name and 42 the 18th cell.
    // Moving a name means moving its cell, and touches the index 24 used for isEnabled and the
    // roleNames expectations.
    static constexpr std::array<const char*, 25> names{
        "unit",   "metric",        "data",          "scoreB",       "scoreA",        "deviceName",
        "secondaryUnit", "secondaryScore", "primaryUnit", "primaryScore", "variantOf", "isRunalone",
        "attributesJson", "minor", "major",        "value",        "group",         "_id",
        "isChecked", "description", "icon",        "title",        "incompatibilityText", "api", "isEnabled"};
};
using AllRow = FixtureRow<AllColumns>;

struct TitleOnly {
    static constexpr std::array<const char*, 1> names{"title"};
};
struct TitleAndCheck {
    static constexpr std::array<const char*, 2> names{"title", "isChecked"};
};
// A longer name ahead of the exact one.
struct LongerName {
    static constexpr std::array<const char*, 2> names{"titles", "title"};
};

// Qt's own model checks, reporting through warnings that the fixture counts.
//
// The models' rowCount answers the cursor's row count whatever parent it is given, as the list
// views expect; the tester takes that for children under every row and objects that
// index(row, column, row) is invalid. That one objection is left out here.
class ModelTest : public ::testing::Test {
protected:
    ModelTest() {
        // qInstallMessageHandler takes a plain function pointer, so the lambda cannot capture this
        // and reaches the fixture through the static pointer. It is set first because a message
        // may arrive as soon as the handler is in place.
        current = this;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (text.contains(QLatin1String("childIndex.isValid()"))) {
                return;
            }
            if (type != QtDebugMsg && type != QtInfoMsg) {
                current->warnings.push_back(text.toStdString());
            }
        });
    }
    ~ModelTest() override {
        // The old handler goes back before current is cleared, since the lambda dereferences
        // current. The testers are members and are destroyed after this body, with the old handler
        // already in place.
        qInstallMessageHandler(previous);
        current = nullptr;
    }
    // Runs after the test body, when its local models are gone, so warnings raised by their
    // destruction count too.
    void TearDown() override { EXPECT_TRUE(warnings.empty()) << ::testing::PrintToString(warnings); }

    // Warning mode makes the tester log its objections, which the handler then collects. It checks
    // the model at once and again on its signals, so watching before a cursor is attached covers
    // the attach as well.
    void watch(QAbstractItemModel* model) {
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Warning));
    }

    static inline ModelTest* current = nullptr;
    QtMessageHandler previous = nullptr;
    std::vector<std::string> warnings;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

// Gives the model a share in a new cursor through a reference the cursor hands out on itself.
// keep, when given, receives the typed pointer that a test needs to call setRows later, and makes
// the caller an owner too. Callers that ignore both leave the cursor to the model.
template <typename Columns>
CursorPtr attachRows(CursorListModel& model, std::vector<FixtureRow<Columns>> rows,
                     std::shared_ptr<FixtureCursor<Columns>>* keep = nullptr) {
    auto cursor = makeFixtureCursor<Columns>(std::move(rows));
    if (keep) {
        *keep = cursor;
    }
    CursorPtr held = makeCursorPtr(cursor->takeSelfReference());
    model.setCursor(held);
    return held;
}

AllRow fullRow() {
    AllRow row;
    // The explicit length of 4 keeps the zero bytes; built from the bare literal, the string would
    // end after "a".
    row.cells = {text("u"),      text("m"),        bytes(std::string("a\0b\0", 4)), real(2.5), real(1.5),
                 text("Dev"),    text("Fps"),      real(60.0),      text("pts"),    real(1234.5),
                 text("gl_5"),   integer(1),       text("{}"),      text("minor"),  text("major"),
                 text("v"),      text("group_high_level"), integer(42), integer(1), text("gl_5_high_desc"),
                 text("asset:/logo.png"), text("gl_5_h\xc3\xbcgh"), text("Missing_battery"), text("GL|VULKAN"),
                 integer(1)};
    return row;
}

// Role 256 must find 42 in _id at position 17, and role 276 must find "u" in unit at position 0,
// so a model that derived the column from the role number would fail here.
TEST_F(ModelTest, RolesReadTheirColumnsByName) {
    CursorListModel model;
    watch(&model);
    attachRows<AllColumns>(model, {fullRow()});
    const QModelIndex row = model.index(0, 0);

    struct Case {
        int role;
        QVariant expected;
    };
    const Case cases[] = {
        {Qt::DisplayRole, QStringLiteral("gl_5_h\u00fcgh")},
        {Qt::ToolTipRole, QStringLiteral("gl_5_high_desc")},
        {Qt::CheckStateRole, int(Qt::Checked)},
        {256, QVariant::fromValue<qlonglong>(42)},
        {257, QStringLiteral("asset:/logo.png")},
        {258, QStringLiteral("group_high_level")},
        {259, QStringLiteral("v")},
        {260, QStringLiteral("major")},
        {261, QStringLiteral("minor")},
        {262, QStringLiteral("{}")},
        {265, QVariant::fromValue<qlonglong>(1)},
        {266, QStringLiteral("gl_5")},
        {267, 1234.5},
        {268, QStringLiteral("pts")},
        {269, 60.0},
        {270, QStringLiteral("Fps")},
        {271, QStringLiteral("Dev")},
        {272, 1.5},
        {273, 2.5},
        {274, QByteArray("a\0b\0", 4)},
        {275, QStringLiteral("m")},
        {276, QStringLiteral("u")},
        {277, QStringLiteral("Missing_battery")},
        {278, QStringLiteral("GL|VULKAN")},
        // Roles outside the table, and the two that only other models answer.
        {2, QVariant()},
        {263, QVariant()},
        {264, QVariant()},
        {280, QVariant()},
    };
    for (const Case& c : cases) {
        const QVariant value = model.data(row, c.role);
        // QVariant compares numbers across types, so an int 42 would equal the expected qlonglong
        // 42; the type is checked separately to catch that.
        EXPECT_EQ(value.userType(), c.expected.userType()) << "role " << c.role;
        EXPECT_EQ(value, c.expected) << "role " << c.role;
    }
    EXPECT_EQ(model.data(row, 274).toByteArray().size(), 4);

    const QIcon icon = qvariant_cast<QIcon>(model.data(row, Qt::DecorationRole));
    EXPECT_FALSE(icon.isNull()) << "asset: names the compiled-in resource";
    // QIcon has no equality operator, so both icons are rendered at one size and their pixels
    // compared.
    EXPECT_EQ(icon.pixmap(244, 82).toImage(), QIcon(QStringLiteral(":/logo.png")).pixmap(244, 82).toImage());
}

// One column holds five cell types, so the variant's type has to be chosen per row. A null cell
// gives an invalid QVariant, not an empty string or zero.
TEST_F(ModelTest, ValuesFollowTheCellTypeOfEachRow) {
    CursorListModel model;
    watch(&model);
    const std::string zeros("\0\0x\0", 4);
    attachRows<TitleOnly>(model, {{{integer(-7)}}, {{real(0.25)}}, {{text("t")}}, {{bytes(zeros)}}, {{null()}}});
    EXPECT_EQ(model.data(model.index(0, 0)), QVariant::fromValue<qlonglong>(-7));
    EXPECT_EQ(model.data(model.index(1, 0)), QVariant(0.25));
    EXPECT_EQ(model.data(model.index(2, 0)), QVariant(QStringLiteral("t")));
    EXPECT_EQ(model.data(model.index(3, 0)), QVariant(QByteArray(zeros.data(), 4)));
    EXPECT_FALSE(model.data(model.index(4, 0)).isValid());
}

// "titles" stands first and begins with "title", so a prefix match would return 0 and the model
// would show "a" instead of "b". "titl" covers the other direction and yields -1, the answer for
// an absent column.
TEST_F(ModelTest, ColumnNamesMatchByteForByte) {
    CursorListModel model;
    attachRows<LongerName>(model, {{{text("a"), text("b")}}});
    EXPECT_EQ(model.columnIndex("title"), 1);
    EXPECT_EQ(model.columnIndex("titles"), 0);
    EXPECT_EQ(model.columnIndex("titl"), -1);
    EXPECT_EQ(model.data(model.index(0, 0)), QVariant(QStringLiteral("b")));
}

// Exposes indexes outside the rows, which index() does not hand out.
class OpenModel : public CursorListModel {
public:
    // createIndex is protected and checks no bounds, so this can build row 2 of a two-row model or
    // row -1, where index() would return an invalid index.
    QModelIndex rawIndex(int row, int column) const { return createIndex(row, column); }
};

TEST_F(ModelTest, WithoutACursorOrOutsideTheRowsNothingIsAnswered) {
    OpenModel model;
    watch(&model);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.data(model.rawIndex(0, 0)).isValid());
    EXPECT_EQ(model.flags(model.rawIndex(0, 0)), Qt::ItemFlags());
    EXPECT_TRUE(model.roleNames().isEmpty());

    attachRows<AllColumns>(model, {fullRow(), fullRow()});
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_FALSE(model.data(model.rawIndex(2, 0)).isValid());
    EXPECT_FALSE(model.data(model.rawIndex(-1, 0)).isValid());
    EXPECT_FALSE(model.data(QModelIndex()).isValid());
    EXPECT_EQ(model.flags(model.rawIndex(2, 0)), Qt::ItemFlags());
    const QHash<int, QByteArray> names = model.roleNames();
    EXPECT_EQ(names.size(), 25);
    // roleNames is keyed by column position, not by the role numbers that data() takes: key 0 is
    // unit, although role 0, DisplayRole, reads title, which has key 21.
    EXPECT_EQ(names.value(0), QByteArray("unit"));
    EXPECT_EQ(names.value(21), QByteArray("title"));
}

TEST_F(ModelTest, FlagsFollowEnabledAndCheckedColumns) {
    {
        CursorListModel model;
        watch(&model);
        attachRows<TitleOnly>(model, {{{text("a")}}});
        // No "isEnabled": enabled. No "isChecked": not checkable, and no check state.
        EXPECT_EQ(model.flags(model.index(0, 0)), Qt::ItemIsEnabled);
        EXPECT_FALSE(model.data(model.index(0, 0), Qt::CheckStateRole).isValid());
    }
    {
        CursorListModel model;
        watch(&model);
        // A null in isChecked still has its column, so the check state reads Unchecked, but the
        // row is not checkable. An integer 0 in the same column makes it checkable.
        attachRows<TitleAndCheck>(model, {{{text("a"), null()}}, {{text("b"), integer(0)}}});
        EXPECT_EQ(model.flags(model.index(0, 0)), Qt::ItemIsEnabled);
        EXPECT_EQ(model.data(model.index(0, 0), Qt::CheckStateRole), QVariant(int(Qt::Unchecked)));
        EXPECT_EQ(model.flags(model.index(1, 0)), Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    }
    {
        CursorListModel model;
        watch(&model);
        AllRow disabled = fullRow();
        // Index 24 is isEnabled in AllColumns. A 0 there removes the enabled flag, while the
        // checkable flag, fed by isChecked, stays.
        disabled.cells[24] = integer(0);
        attachRows<AllColumns>(model, {disabled});
        EXPECT_EQ(model.flags(model.index(0, 0)), Qt::ItemIsUserCheckable);
    }
}

TEST_F(ModelTest, CursorReplacementsBecomeResetsOrDataChanged) {
    CursorListModel model;
    watch(&model);
    std::shared_ptr<FixtureCursor<TitleOnly>> cursor;
    attachRows<TitleOnly>(model, {{{text("a")}}, {{text("b")}}}, &cursor);
    // The spies start after the first attach, whose own reset would otherwise be counted.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    std::vector<FixtureRow<TitleOnly>> same = {{{text("c")}}, {{text("d")}}};
    // Two rows replace two, so the model reports changed data for rows 0 to 1 and does not reset.
    cursor->setRows(same);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex(), model.index(0, 0));
    EXPECT_EQ(changed.at(0).at(1).toModelIndex(), model.index(1, 0));
    // In Qt an empty role list means that any role may have changed.
    EXPECT_TRUE(changed.at(0).at(2).value<QVector<int>>().isEmpty());
    EXPECT_EQ(model.data(model.index(1, 0)), QVariant(QStringLiteral("d")));

    std::vector<FixtureRow<TitleOnly>> more = {{{text("e")}}, {{text("f")}}, {{text("g")}}};
    // Three rows in place of two change the row count, which dataChanged cannot express, so this
    // arrives as a reset and the dataChanged count stays at 1.
    cursor->setRows(more);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 3);
}

TEST_F(ModelTest, DataChangedOnAnEmptyModelSpansTwoInvalidIndexes) {
    // The model tester refuses a dataChanged with invalid indexes; the lists ignore such a range,
    // so this case runs without the tester.
    CursorListModel model;
    std::shared_ptr<FixtureCursor<TitleOnly>> cursor;
    attachRows<TitleOnly>(model, {}, &cursor);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    std::vector<FixtureRow<TitleOnly>> none;
    // Zero rows replace zero, an unchanged count, so this too is reported as dataChanged, with no
    // row to point at.
    cursor->setRows(none);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FALSE(changed.at(0).at(0).toModelIndex().isValid());
    EXPECT_FALSE(changed.at(0).at(1).toModelIndex().isValid());
}

TEST_F(ModelTest, AttachingIsOneResetAndTheCursorIsReleasedWithItsLastHolder) {
    // Both pointers sit outside the block to outlast the model: the weak one observes the release,
    // the shared one keeps a cursor alive after its model is destroyed.
    std::weak_ptr<FixtureCursor<TitleOnly>> watched;
    std::shared_ptr<FixtureCursor<TitleOnly>> survivor;
    {
        CursorListModel model;
        watch(&model);
        std::shared_ptr<FixtureCursor<TitleOnly>> cursor;
        attachRows<TitleOnly>(model, {{{text("a")}}}, &cursor);
        watched = cursor;
        // The local owner must go first; while it held the cursor, neither expiry check would tell
        // anything about the model.
        cursor.reset();
        EXPECT_FALSE(watched.expired()) << "the model holds the cursor";

        QSignalSpy aboutToReset(&model, &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.setCursor(nullptr);
        EXPECT_EQ(aboutToReset.count(), 1);
        EXPECT_EQ(reset.count(), 1);
        EXPECT_EQ(model.rowCount(), 0);
        EXPECT_TRUE(model.roleNames().isEmpty());
        EXPECT_TRUE(watched.expired()) << "detaching released the cursor";

        attachRows<TitleOnly>(model, {{{text("b")}}}, &survivor);
        testers.clear();
    }
    // The destroyed model unregistered itself: the cursor's next replacement reaches nobody.
    std::vector<FixtureRow<TitleOnly>> more = {{{text("c")}}, {{text("d")}}};
    // survivor is the one holder left. A model still registered with the cursor would be called
    // here after its own destruction.
    survivor->setRows(more);
    EXPECT_EQ(survivor->getCount(), 2);
}

TEST_F(ModelTest, ConfigurationRowsChooseTheConfiguration) {
    ScriptedBenchmarkService service;
    service.configurations = {{{integer(3), text("GPU"), text("asset:/config_gl"), text("GL"), text(""), integer(1),
                                integer(1), text("GL")}}};
    ConfigurationListModel model;
    watch(&model);
    model.setBenchmarkService(&service);
    model.setCursor(makeCursorPtr(service.getConfigurations()));
    const QModelIndex only = model.index(0, 0);

    EXPECT_EQ(model.flags(only), Qt::ItemIsUserCheckable) << "a single configuration is not enabled";
    EXPECT_EQ(model.data(QModelIndex(), DeviceRowRole), QVariant(true));
    EXPECT_EQ(model.data(only, DeviceRowRole), QVariant(true));

    // Drops whatever the setup recorded, so the checks below see nothing but what setData sends.
    service.clearCalls();
    // Three refusals, each with one thing wrong: unchecking, a role other than CheckStateRole, and
    // an index without a row. None may reach the service.
    EXPECT_FALSE(model.setData(only, int(Qt::Unchecked), Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(only, int(Qt::Checked), Qt::EditRole));
    EXPECT_FALSE(model.setData(QModelIndex(), int(Qt::Checked), Qt::CheckStateRole));
    EXPECT_TRUE(service.calls().empty());
    // The 3 in the recorded call is the row's first cell, not its row number, which is 0.
    EXPECT_TRUE(model.setData(only, int(Qt::Checked), Qt::CheckStateRole));
    EXPECT_EQ(service.calls(), std::vector<std::string>{"selectConfiguration 3"});

    // With two rows each follows its own column.
    std::vector<FixtureRow<ConfigurationColumns>> two = {
        {{integer(0), text("A"), text(""), text("GL"), text(""), integer(1), integer(1), text("GL")}},
        {{integer(1), text("B"), text(""), text("CL"), text("STATUS_OCL10"), integer(0), integer(0), text("CL")}}};
    // The model was given this same cursor, so new rows reach it without another setCursor. The
    // second row loses the enabled flag yet stays checkable.
    service.lastConfigurationsCursor->setRows(two);
    EXPECT_EQ(model.flags(model.index(0, 0)), Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    EXPECT_EQ(model.flags(model.index(1, 0)), Qt::ItemIsUserCheckable);
}

TEST_F(ModelTest, TestRowsSendSelectionsAndHoldBackRunAloneTests) {
    ScriptedBenchmarkService service;
    // The id is the second cell and runAlone the eleventh; the cell order has to match
    // TestColumns.
    auto row = [](const char* id, int runAlone) {
        return FixtureRow<TestColumns>{{integer(1), text(id), text(""), text(""), text(""), integer(1), integer(0),
                                        text("group_special"), text(""), text(""), integer(runAlone), text("GL")}};
    };
    service.tests = {row("gl_5_high", 0), row("gl_battery_\xc3\xa9", 1)};
    TestListModel model;
    watch(&model);
    model.setBenchmarkService(&service);
    model.setCursor(makeCursorPtr(service.getTests()));
    QSignalSpy runAlone(&model, &TestListModel::runAloneSelected);
    service.clearCalls();

    EXPECT_TRUE(model.setData(model.index(0, 0), int(Qt::Checked), Qt::CheckStateRole));
    EXPECT_TRUE(model.setData(model.index(0, 0), int(Qt::Unchecked), Qt::CheckStateRole));
    // Checking a run-alone test is held back: setData returns false, sends nothing and emits
    // runAloneSelected with the id. Unchecking the same row goes straight through.
    EXPECT_FALSE(model.setData(model.index(1, 0), int(Qt::Checked), Qt::CheckStateRole));
    ASSERT_EQ(runAlone.count(), 1);
    EXPECT_EQ(runAlone.at(0).at(0).value<std::string>(), "gl_battery_\xc3\xa9");
    EXPECT_TRUE(model.setData(model.index(1, 0), int(Qt::Unchecked), Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(model.index(0, 0), int(Qt::Checked), Qt::DisplayRole));
    // Completes the held-back check: given the id that the signal carried, it sends the selection.
    model.selectRunAlone("gl_battery_\xc3\xa9");

    // Six requests give four calls: the held-back check and the DisplayRole one leave no trace,
    // and the closing 1 comes from selectRunAlone.
    EXPECT_EQ(service.calls(), (std::vector<std::string>{"setTestSelection gl_5_high 1", "setTestSelection gl_5_high 0",
                                                         "setTestSelection gl_battery_\xc3\xa9 0",
                                                         "setTestSelection gl_battery_\xc3\xa9 1"}));
}

} // namespace
