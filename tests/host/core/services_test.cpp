// The services table as plug-ins see it.
#include <gmock/gmock.h>

#include <time.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/core/services.h"
#include "platform/clock.h"
#include "tests/host/core/host_fixture.h"

using ::testing::ElementsAre;

namespace {

using ServicesTest = HostFixture;

// Builds a UTC time for the fake clock. tm counts years from 1900 and months from 0, so June 2001
// is stored as 101 and 5; 678 ms becomes 678000000 ns.
timespec At(int year, int month, int day, int hour, int minute, int second, int ms) {
    tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return timespec{timegm(&fields), ms * 1000000L};
}

// The replaced clock is shared by the whole process, so it is put back after each test; otherwise
// later tests would run on a frozen time.
class MessageIdTest : public ::testing::Test {
  protected:
    void TearDown() override { korvina::platform::SetClockForTesting({}); }
};

TEST_F(MessageIdTest, GivesTheWorkedValues) {
    korvina::platform::SetClockForTesting([] { return At(2001, 6, 15, 12, 30, 45, 678); });
    // The low seven bits come from the milliseconds: 678 modulo 128 is 38, or 0x26, which is what
    // 0xA6 ends in.
    EXPECT_EQ(korvina::NewMessageId(), 0xDC767AA6u);

    // The month takes no part: the same day and time of two months agree.
    korvina::platform::SystemTime january{2000, 1, 6, 1, 0, 0, 0, 0};
    korvina::platform::SystemTime february{2000, 2, 2, 1, 0, 0, 0, 0};
    EXPECT_EQ(korvina::MessageIdAt(january), 0xD51B4000u);
    EXPECT_EQ(korvina::MessageIdAt(february), 0xD51B4000u);
    // Only the low seven bits of the milliseconds.
    korvina::platform::SystemTime late{2000, 1, 6, 1, 0, 0, 0, 128 + 5};
    // 133 modulo 128 is 5, so only the last digit differs from the values above.
    EXPECT_EQ(korvina::MessageIdAt(late), 0xD51B4005u);
}

TEST_F(MessageIdTest, NeverRepeatsTheValueBefore) {
    // A clock that stands still for three readings, then moves on by 1 ms.
    static int reads;
    reads = 0;
    korvina::platform::SetClockForTesting([] {
        // reads++ is complete before either branch is evaluated. Readings one to three give step
        // 0; the fourth finds 3, raises reads to 4 and gives step 1.
        const int step = reads++ < 3 ? 0 : reads - 3;
        return At(2026, 3, 1, 10, 0, 0, step);
    });
    const unsigned int first = korvina::NewMessageId();
    const unsigned int second = korvina::NewMessageId();
    EXPECT_NE(first, second);
    EXPECT_GE(reads, 4);  // it went back to the clock until the value changed

    // The real clock, called as fast as possible.
    korvina::platform::SetClockForTesting({});
    // This fixture loads no plug-ins, so the table has to be filled by hand before its functions
    // are called.
    korvina::FillServices();
    unsigned int previous = korvina::Services().HostNewMessageId();
    for (int i = 0; i < 300; ++i) {
        const unsigned int id = korvina::Services().HostNewMessageId();
        // Each value is compared only with the one before it; uniqueness over a longer run is not
        // checked.
        ASSERT_NE(id, previous);
        previous = id;
    }
}

TEST_F(ServicesTest, LoadFillsEveryServiceAndLeavesTheWindowsAlone) {
    int window = 0;
    korvina::Services().hwndMain = &window;
    LoadTags({"panel1"});
    const HostServices& s = korvina::Services();
    EXPECT_EQ(s.hwndMain, &window);
    // Walks the table as an array of pointers, which relies on each member being one pointer wide.
    // A member added or moved in HostServices changes the bounds of the loop below.
    const void* const* slots = reinterpret_cast<const void* const*>(&s);
    for (int i = 3; i < 27; ++i)  // the 20 of 1.1 and the four of 1.2
        EXPECT_NE(slots[i], nullptr) << "slot " << i;
    EXPECT_EQ(s.HostGetVersion(), 0x01020000);
    // The window is a local variable, and the table outlives this test, so the pointer must not
    // stay behind.
    korvina::Services().hwndMain = nullptr;
}

TEST_F(ServicesTest, EchoInformationAndTheCurrentEcho) {
    // area1 supplies the list of two areas, and base1 agrees to open only the one with path p2.
    recorder::Of("area1").areas = {{"FIRST", "p1"}, {"SECOND", "p2"}};
    recorder::Of("base1").accepts = {"p2"};
    LoadTags({"area1", "base1"});
    const HostServices& s = korvina::Services();

    EXPECT_EQ(s.HostGetCurrentEcho(), nullptr);
    EXPECT_EQ(s.HostGetEchoesNumber(), 2);

    EXPECT_EQ(s.HostGetEchoInfoPtr(2), nullptr);
    EXPECT_EQ(s.HostGetEchoInfoPtr(-1), nullptr);
    EchoInfo* first = s.HostGetEchoInfoPtr(0);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->name, "FIRST");
    EchoInfo* second = s.HostGetEchoInfoPtr(1);
    EXPECT_EQ(first, second);  // one host-owned buffer, now holding the second
    EXPECT_STREQ(first->name, "SECOND");
    // It is a copy: scribbling on it does not change the area list.
    first->name[0] = 'X';
    EXPECT_STREQ(host_.Echo(1)->name, "SECOND");

    EchoInfo out;
    // The filler shows that a refused index leaves the caller's record alone; a zeroed record
    // could not prove that.
    std::memset(&out, 0x55, sizeof out);
    EXPECT_EQ(s.HostGetEchoInfo(2, &out), 0);
    EXPECT_EQ(out.name[0], 0x55);
    EXPECT_EQ(s.HostGetEchoInfo(0, &out), 1);
    EXPECT_STREQ(out.path, "p1");
    EXPECT_STREQ(out.description, "area 0 of area1");

    // The name is matched without regard to case, and the service then returns the spelling it was
    // given, not the SECOND of the area list. Passing null succeeds and means no current area.
    EXPECT_EQ(s.HostSetCurrentEcho("second"), 1);
    EXPECT_STREQ(s.HostGetCurrentEcho(), "second");
    EXPECT_EQ(s.HostSetCurrentEcho(nullptr), 1);
    EXPECT_EQ(s.HostGetCurrentEcho(), nullptr);
}

TEST_F(ServicesTest, UserNameAndAkas) {
    WriteFile("korvina.cfg", "[korvina]\nname=Ivan Petrov\naka2=2:5020/1.1\naka9=2:5020/1.9\n");
    LoadTags({});
    const HostServices& s = korvina::Services();
    EXPECT_STREQ(s.HostGetUserName(), "Ivan Petrov");
    // Indexes count the slots in use, not the numbers in the file: aka2 becomes 0 and aka9 becomes
    // 1. Past the end and below zero the answer is null.
    EXPECT_STREQ(s.HostGetAka(0), "2:5020/1.1");
    EXPECT_STREQ(s.HostGetAka(1), "2:5020/1.9");
    EXPECT_EQ(s.HostGetAka(2), nullptr);
    EXPECT_EQ(s.HostGetAka(-1), nullptr);
    // The personal info page replaces the list in memory.
    host_.Akas() = {"1:1/1"};
    EXPECT_STREQ(s.HostGetAka(0), "1:1/1");
    EXPECT_EQ(s.HostGetAka(1), nullptr);
}

// Does nothing; the test only compares its address to see that the handler arrives unchanged.
void KORVINA_CALL SomeHandler() {}

TEST_F(ServicesTest, MenuItemsGoToTheAdderAndNowhereWithoutOne) {
    LoadTags({});
    const HostServices& s = korvina::Services();
    // An item offered too early is dropped, not queued: the list checked at the end has no "Lost"
    // entry.
    s.HostAddMenuItem("Lost", "Item", 1, SomeHandler);  // no adder: nothing happens

    std::vector<std::string> added;
    korvina::SetMenuItemAdder(
        [&added](const char* popup, const char* item, int position, MenuHandlerProc handler) {
            added.push_back(std::string(popup) + "/" + (item ? item : "separator") + "/" +
                            std::to_string(position) + (handler == SomeHandler ? "/handler" : ""));
        });
    s.HostAddMenuItem("Tools", "Run", 3, SomeHandler);
    // A null item stands for a separator. The position -1 and the null handler are passed on as
    // they are.
    s.HostAddMenuItem("Tools", nullptr, -1, nullptr);
    EXPECT_THAT(added, ElementsAre("Tools/Run/3/handler", "Tools/separator/-1"));
}

TEST_F(ServicesTest, WithoutAHostEveryServiceAnswersEmpty) {
    recorder::Of("panel1").react = [](const std::string&, const HostServices&) {};
    LoadTags({"panel1"});
    // The host goes away after loading, so the table still has its functions but they have nothing
    // to work on. Each must answer with its own failure value, which differs between services: -3,
    // -1, 0, 5, null or an empty string.
    korvina::SetCurrentHost(nullptr);
    const HostServices& s = korvina::Services();
    EXPECT_EQ(s.HostMove(1, 0), -3);
    EXPECT_EQ(s.HostGetEchoesNumber(), 0);
    EXPECT_EQ(s.HostGetEchoInfoPtr(0), nullptr);
    EXPECT_EQ(s.HostSetCurrentEcho("x"), 0);
    EXPECT_EQ(s.HostGetMessage(0, 1), nullptr);
    EXPECT_EQ(s.HostGetTotalMessageNumber(nullptr), -1);
    EXPECT_EQ(s.HostGetCurrentEcho(), nullptr);
    EXPECT_EQ(s.HostSaveMessage(nullptr, 0), 5);
    EXPECT_EQ(s.HostBeginCreateMessage(), -1);
    EXPECT_EQ(s.HostGetAka(0), nullptr);
    EXPECT_STREQ(s.HostGetUserName(), "");
    MessageInfo info{};
    // The caller states the size of its record before the call, so the refusal below is not due to
    // a missing size.
    info.size = sizeof info;
    EXPECT_EQ(s.HostGetMessageInfo(1, &info), 0);
    AreaInfo area{};
    area.size = sizeof area;
    EXPECT_EQ(s.HostGetAreaInfo(0, &area), 0);
    s.HostRefresh(15);
    // HostRefresh returns nothing, so the log of the loaded plug-in is the only place to see that
    // no refresh went out.
    EXPECT_THAT(LogWith("OnRefresh"), ::testing::IsEmpty());
}

}  // namespace
