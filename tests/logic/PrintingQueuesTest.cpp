/*
 * Checks how a print queue is chosen, which job properties go with it, and how text is cut into
 * print lines. A fake spooler supplies the queues and the system default, while the stored choice
 * lives in a temporary settings file. Preparing a choice yields a queue index, the stored job
 * properties are looked up for that queue, and completing the choice writes its name back to the
 * settings. The line tests need neither settings nor spooler and call NextPrintLine on plain
 * strings.
 */
#include "output/PrintingQueues.h"

#include "core/RawSettings.h"
#include "core/Settings.h"
#include "output/PrintingLines.h"
#include "support/MessageRecorder.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace zor;
using namespace zor::test;

namespace {

// Derives all texts from the two arguments so that a test can recognise the queue by any of them:
// Queue("laser", "B") has the description "laser printer" and the driver "CUPS.B", from which
// DeviceOfDriver gives "B".
PrintQueue Queue(const std::string& name, const std::string& device) {
    return {name, name + " printer", "CUPS." + device, MakeJobProperties(device, "defaults")};
}

class PrintingQueuesTest : public ::testing::Test {
protected:
    void SetUp() override { OpenSettings(m_home.Dir() + "ZORMAIL.INI"); }
    // The spooler is set through a free function and not held by the fixture, so it is cleared
    // here to keep one test's queues out of the next.
    void TearDown() override {
        SetPrintSpooler({});
        CloseSettings();
    }

    void UseSpooler(std::vector<PrintQueue> queues, std::string systemDefault) {
        // Both lambdas capture by value, because they are called long after the parameters of this
        // function are gone.
        SetPrintSpooler({[queues] { return queues; }, [systemDefault] { return systemDefault; }});
    }

    // The choice a print makes without the dialog: the queue's name, or "" without one.
    std::string ChooseForPrint(PrintSettings& settings) {
        // A negative index means there is no queue to choose, and it must be tested before it is
        // used on m_queues. The job properties are filled in before CompleteQueueChoice, in the
        // place where a dialog would have set them.
        const int index = PrepareQueueChoice(nullptr, settings);
        if (index < 0) {
            return "";
        }
        settings.m_jobProperties = StoredJobProperties(settings.m_queues[index]);
        CompleteQueueChoice(settings);
        return settings.m_queueName;
    }

    TempHome m_home;
};

struct FallbackCase {
    const char* what;
    const char* stored;        // "PrintQ", nullptr when absent
    const char* systemDefault; // what the system names, "" for none
    const char* chosen;
    const char* device;
};

TEST_F(PrintingQueuesTest, QueueFallsBackToTheSystemDefaultThenToTheFirstQueue) {
    // The system default only counts when no queue is stored. With "gone" stored and "inkjet" as
    // default, the choice is "office", the first queue, and not "inkjet".
    const FallbackCase cases[] = {
        {"stored queue", "laser", "inkjet", "laser", "B"},
        {"no stored queue: the system's default", nullptr, "inkjet", "inkjet", "C"},
        {"the system's default up to its ';'", nullptr, "inkjet;LASERJET.HP", "inkjet", "C"},
        {"no stored queue, no default: the first", nullptr, "", "office", "A"},
        {"a stored queue that has gone: the first", "gone", "inkjet", "office", "A"},
        {"a default that has gone: the first", nullptr, "gone", "office", "A"},
        {"names are matched exactly", "LASER", "", "office", "A"},
    };
    for (const FallbackCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Must be written for each case, since the previous choice is remembered under the same
        // name: after the first case "laser" would still be stored. An empty value counts as no
        // stored queue.
        WriteStringOption("PrintQ", c.stored != nullptr ? c.stored : "");
        UseSpooler({Queue("office", "A"), Queue("laser", "B"), Queue("inkjet", "C")},
                   c.systemDefault);
        PrintSettings settings;
        EXPECT_EQ(ChooseForPrint(settings), c.chosen);
        // The choice is remembered, and the record names the queue's driver and description.
        EXPECT_EQ(QueryStringOption("PrintQ", "", 256), c.chosen);
        EXPECT_EQ(settings.m_description, std::string(c.chosen) + " printer");
        EXPECT_EQ(DeviceOfDriver(settings.m_driverName), c.device);
    }
}

TEST_F(PrintingQueuesTest, WithoutQueuesMessage39AndNoChoice) {
    UseSpooler({}, "laser");
    MessageRecorder recorder;
    PrintSettings settings;
    EXPECT_EQ(PrepareQueueChoice(nullptr, settings), -1);
    EXPECT_EQ(recorder.Texts(), std::vector<Text>{Text::NoPrintQueues});
    EXPECT_EQ(recorder.Requests()[0].style & MB_ICONMASK, unsigned(MB_ERROR));
    SetPrintSpooler({}); // no spooler at all is the same
    EXPECT_EQ(PrepareQueueChoice(nullptr, settings), -1);
    EXPECT_EQ(recorder.Texts(), (std::vector<Text>{Text::NoPrintQueues, Text::NoPrintQueues}));
}

TEST_F(PrintingQueuesTest, StoredJobPropertiesApplyOnlyToTheirDevice) {
    UseSpooler({Queue("office", "A"), Queue("laser", "B")}, "");
    // The record names device "B", which is what ties it to the laser queue. Its length is stored
    // separately, and both settings have to agree for the record to be used.
    const std::vector<std::uint8_t> forB = MakeJobProperties("B", "595x842;1");
    WriteIntOption("PrintSetupSize", static_cast<std::int32_t>(forB.size()));
    WriteDataOption("PrintSetup", forB);

    WriteStringOption("PrintQ", "laser");
    PrintSettings laser;
    ChooseForPrint(laser);
    EXPECT_EQ(laser.m_jobProperties, forB);

    // Set for another device: the queue prints with its own defaults.
    WriteStringOption("PrintQ", "office");
    PrintSettings office;
    ChooseForPrint(office);
    EXPECT_EQ(office.m_jobProperties, MakeJobProperties("A", "defaults"));

    // A size that does not match what is stored drops them as well.
    WriteIntOption("PrintSetupSize", static_cast<std::int32_t>(forB.size() + 3));
    WriteStringOption("PrintQ", "laser");
    PrintSettings damaged;
    ChooseForPrint(damaged);
    EXPECT_EQ(damaged.m_jobProperties, MakeJobProperties("B", "defaults"));
}

TEST(PrintingJobProperties, DeviceAndValuesRoundTrip) {
    const auto properties = MakeJobProperties("HP LaserJet", "612x792;0");
    EXPECT_EQ(JobPropertiesDevice(properties), "HP LaserJet");
    EXPECT_EQ(JobPropertiesValues(properties), "612x792;0");
    // A record that ends with the device name, with nothing after it, still gives the device and
    // yields empty values.
    const std::vector<std::uint8_t> noValues = {'X'};
    EXPECT_EQ(JobPropertiesDevice(noValues), "X");
    EXPECT_EQ(JobPropertiesValues(noValues), "");
    // The device is the part after the dot; a driver name without a dot is taken whole.
    EXPECT_EQ(DeviceOfDriver("PSCRIPT.Apple LaserWriter"), "Apple LaserWriter");
    EXPECT_EQ(DeviceOfDriver("IBMNULL"), "IBMNULL");
}

} // namespace

namespace {

TEST(PrintingLines, LinesAreCutAt255AndLoseTheirTrailingBlanks) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
        bool utf8 = false;
    };
    // The first 255 bytes are the 254 letters 'a' and the 'b'. The 'c' and the fifty 'd' are
    // dropped, not moved to a line of their own.
    const std::string longLine = std::string(254, 'a') + "bc" + std::string(50, 'd');
    // "日本" again and again: three bytes a character, each lead byte 0xE6.
    std::string japanese;
    // Makes 300 characters in 900 bytes. The limit of 255 characters keeps 765 bytes, so a cut by
    // bytes would give a much shorter line.
    for (int n = 0; n < 150; ++n) {
        japanese += "\xE6\x97\xA5\xE6\x9C\xAC";
    }
    // The literals with "Gr" are split before the 'e' because a hex escape takes in all hex digits
    // that follow it, and \x9F would otherwise swallow the letter.
    const Case cases[] = {
        {"lines end at 0xE3", "one\xE3two\xE3", {"one", "two"}},
        {"the last line needs no 0xE3", "one\xE3two", {"one", "two"}},
        {"trailing tabs, line ends and blanks go", "one \t\r\n \xE3 two", {"one", " two"}},
        {"empty lines stay", "\xE3\xE3x", {"", "", "x"}},
        {"a line of only blanks is empty", "   \xE3x", {"", "x"}},
        {"at most 255 bytes, the rest of the line is left out",
         longLine + "\xE3next",
         {std::string(254, 'a') + "b", "next"}},
        {"a UTF-8 text's lines end at LF and CR LF",
         "Gr\xC3\xBC\xC3\x9F"
         "e\r\nzwei\ndrei",
         {"Gr\xC3\xBC\xC3\x9F"
          "e",
          "zwei", "drei"},
         true},
        {"a UTF-8 line keeps 255 whole characters, its 0xE3 lead bytes no line end",
         japanese + "\n\xE3\x81\xAE",
         {japanese.substr(0, 255 * 3), "\xE3\x81\xAE"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines;
        // NextPrintLine moves the position past the line and its end, which is what lets the loop
        // finish. A line end at the very end of the text adds no empty line, so "one" and "two"
        // remain two lines with or without a final 0xE3.
        for (std::size_t at = 0; at < c.text.size();) {
            lines.emplace_back(NextPrintLine(c.text, c.utf8, at));
        }
        EXPECT_EQ(lines, c.lines);
    }
}

} // namespace
