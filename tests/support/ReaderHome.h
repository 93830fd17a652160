// What a window test of the reader needs around it: a fresh program directory with its
// settings file and the help pages, and message boxes answered by the test with the number
// of each one recorded. One at a time: the settings and the message box hook are global.
#pragma once

#include "core/Paths.h"
#include "core/Settings.h"
#include "platform/MessageBox.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <vector>

namespace zor::test {

class ReaderHome : public TempHome {
public:
    ReaderHome() {
        OpenSettings(Dir() + "ZORMAIL.INI");
        // The help pages, where the program looks for them last.
        const QDir pages(QStringLiteral(ZOR_SOURCE_DIR "/src/resources/help"));
        for (const QString& page : pages.entryList({QStringLiteral("*.html")})) {
            QFile::copy(pages.filePath(page), QString::fromStdString(Dir()) + page);
        }
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            shown.push_back(request.id);
            return answer;
        });
    }
    ~ReaderHome() {
        SetMessageBoxHook(nullptr);
        CleanWorkDir(nullptr);
        CloseSettings();
    }

    std::vector<Text> shown; // the texts of the message boxes, in order
    int answer = MBID_NO;    // what every message box answers
};

} // namespace zor::test
