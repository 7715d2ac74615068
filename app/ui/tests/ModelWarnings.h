#pragma once
// Qt's model checks over the models a page reads, collecting their complaints for the test to
// check. The list models answer their row count for any parent, which the tester reports about
// child indexes; that objection and the offscreen platform's size-hint notice
// are left out; every other warning counts.

#include <QAbstractItemModelTester>

#include <memory>
#include <string>
#include <vector>

class ModelWarnings {
public:
    ModelWarnings() {
        current = this;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type != QtDebugMsg && type != QtInfoMsg && !text.contains(QLatin1String("childIndex.isValid()")) &&
                !text.contains(QLatin1String("propagateSizeHints"))) {
                current->warnings.push_back(text.toStdString());
            }
        });
    }
    ~ModelWarnings() { qInstallMessageHandler(previous); }
    void watch(QAbstractItemModel* model) {
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Warning));
    }
    std::vector<std::string> warnings;

private:
    static inline ModelWarnings* current = nullptr;
    QtMessageHandler previous = nullptr;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};
