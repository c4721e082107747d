// Test entry point: Qt runs on its offscreen platform, so no test needs a window server. Each test
// program works in a temporary folder of its own (files the program writes to its working folder go
// there and leave with it), and documents the program would open on the desktop are not opened.
#include "ui/quelm_form.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    QTemporaryDir workingFolder;
    if (workingFolder.isValid())
        QDir::setCurrent(workingFolder.path());
    quelm::TQuelmForm::SetDocumentOpener([](const QString&) {});
    const int result = RUN_ALL_TESTS();
    QDir::setCurrent(QDir::tempPath());
    return result;
}
