// Reply chains: which rule finds a message's parent, loops and dangling
// links dropped, and the moves the reading keys make along the chains.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "plugins/msglist/threads.h"

namespace korvina::msglist {
namespace {

// The tests feed short lists of messages to Threads and compare the chains it builds with ones
// worked out by hand or built a second way. Threads speaks of messages by index, while links and
// the reading keys use positions, so the tests translate with Position and IndexOf. In an index a
// negative parent means none; in a position that is 0. The random test grows chains with Extend
// and holds them against a Threads built from the whole list at once.
ThreadInput M(int position, std::string subject, int replyTo = 0, std::string msgid = "",
              std::string reply = "") {
    return {position, replyTo, std::move(msgid), std::move(reply), std::move(subject)};
}

// Gives each message's parent as a position, with 0 for a thread's first message, so that cases
// can be written in the numbers the messages carry.
std::vector<int> Parents(const std::vector<ThreadInput>& in) {
    Threads t(in);
    std::vector<int> out;
    for (size_t i = 0; i < t.size(); ++i)
        out.push_back(t.Parent(i) < 0 ? 0 : t.Position(t.Parent(i)));
    return out;
}

TEST(ThreadsTest, EachRuleInItsTurn) {
    struct Case {
        const char* name;
        std::vector<ThreadInput> in;
        std::vector<int> parents;  // parent position of each, 0 none
    };
    // Each case sets a later rule against an earlier one where it can. In the first, message 3
    // would join 1 by its subject, but its link names 2, so 2 is expected. In the loop case
    // message 1 keeps its link to 2 and the link back from 2 is dropped, which makes 2 the root.
    const Case cases[] = {
        {"reply links first", {M(1, "Hello"), M(2, "Other", 1), M(3, "Re: Hello", 2)}, {0, 1, 2}},
        {"REPLY kludge to a MSGID when there is no link",
         {M(1, "A", 0, "2:5020/1 0001"), M(2, "B", 0, "2:5020/2 0002", "2:5020/1 0001"),
          M(3, "C", 0, "", "2:5020/2 0002")},
         {0, 1, 2}},
        {"a link wins over the kludge",
         {M(1, "A", 0, "x1"), M(2, "B", 0, "x2"), M(3, "C", 1, "", "x2")},
         {0, 0, 1}},
        {"Re: subjects join the first message of that subject",
         {M(1, "Point request"), M(2, "RE: point request"), M(3, "Re^2: Point request "),
          M(4, "Re[3]:Point request"), M(5, "Point request")},
         {0, 1, 1, 1, 0}},
        {"a subject without Re: starts a thread even when it repeats",
         {M(1, "News"), M(2, "News")},
         {0, 0}},
        {"a dangling link, a link to itself, an unknown MSGID fall through",
         {M(1, "Topic"), M(2, "Re: Topic", 9), M(3, "Re: Topic", 3), M(4, "X", 0, "", "nowhere")},
         {0, 1, 1, 0}},
        {"a loop of links is cut", {M(1, "A", 2), M(2, "B", 1)}, {2, 0}},
        {"a link forward, to a message stored later",
         {M(1, "Answer", 2), M(2, "Question")},
         {2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Parents(c.in), c.parents);
    }
}

TEST(ThreadsTest, ThreadOrderAndTheReadingKeys) {
    // 1 ─┬─ 2 ── 4
    //    └─ 5
    // 3 ── 6
    // 7
    const Threads t({M(1, "One"), M(2, "Re: One", 1), M(3, "Three"), M(4, "x", 2), M(5, "Re: One"),
                     M(6, "y", 3), M(7, "Seven")});
    // The order is depth first: 4 follows its parent 2 before 5, the second reply to 1, has its
    // turn.
    std::vector<int> order;
    for (int i : t.Order())
        order.push_back(t.Position(i));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 4, 5, 3, 6, 7}));
    EXPECT_EQ(t.Depth(t.IndexOf(4)), 2);

    struct Key {
        int from, parent, nextReply, nextThread;
    };
    // NextReply walks on within one thread only: from 4 it goes to 5, from 5 it gives 0 because 3
    // starts another thread. NextThread gives 3 from anywhere in the first thread. Position 99 is
    // not in the list and gets 0 from all three.
    for (const Key& k : {Key{1, 0, 2, 3}, Key{2, 1, 4, 3}, Key{4, 2, 5, 3}, Key{5, 1, 0, 3},
                         Key{3, 0, 6, 7}, Key{6, 3, 0, 7}, Key{7, 0, 0, 0}, Key{99, 0, 0, 0}}) {
        SCOPED_TRACE(k.from);
        EXPECT_EQ(t.ParentOf(k.from), k.parent);
        EXPECT_EQ(t.NextReply(k.from), k.nextReply);
        EXPECT_EQ(t.NextThread(k.from), k.nextThread);
    }
}

// Threads grown by appended messages are the threads of all of them, and a
// refused growth is one where an old message would really move. Areas made
// at random with every kind of link, forward and dangling ones included,
// each cut at every point.
TEST(ThreadsTest, GrowingIsBuildingAnew) {
    // The seed is fixed, so a failing area and cut come up again on the next run.
    std::mt19937 random(16);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    int refused = 0, grown = 0;
    for (int area = 0; area < 300; ++area) {
        const int n = 2 + pick(14);
        std::vector<ThreadInput> all;
        for (int i = 0; i < n; ++i) {
            const int position = i + 1 + pick(2) * 2;  // gaps, as deleted messages leave
            ThreadInput m =
                M(position, (pick(2) ? "Re: " : "") + std::string(1, char('a' + pick(3))));
            // Positions never pass n + 2, so a link drawn from 1 to n + 4 can point back, forward,
            // at the message itself or at nothing.
            if (pick(3) == 0)
                m.replyTo = 1 + pick(n + 4);
            // Ids come from only n values, so two messages may share a MSGID, and a REPLY may name
            // one that nobody carries.
            if (pick(2) == 0)
                m.msgid = "id" + std::to_string(pick(n));
            if (pick(2) == 0)
                m.reply = "id" + std::to_string(pick(n));
            // Positions must rise: when the first message gets 3 and the second draws 2, the
            // second is moved to 4.
            if (!all.empty())
                m.position = std::max(m.position, all.back().position + 1);
            all.push_back(m);
        }
        const Threads whole(all);
        // Both ends count: cut 0 grows from an empty list, and cut n appends nothing.
        for (int cut = 0; cut <= n; ++cut) {
            SCOPED_TRACE(::testing::Message() << "area " << area << " cut " << cut);
            Threads grownThreads(std::vector<ThreadInput>(all.begin(), all.begin() + cut));
            if (!grownThreads.Extend(std::vector<ThreadInput>(all.begin() + cut, all.end()))) {
                ++refused;
                bool moved = false;
                // After a refusal the old parents are still read from grownThreads, so Extend must
                // leave them as they were. One differing parent justifies the refusal; at cut 0
                // there is no old message, so a refusal there fails.
                for (int i = 0; i < cut; ++i)
                    moved = moved || grownThreads.Parent(i) != whole.Parent(i);
                EXPECT_TRUE(moved) << "refused, though no old message moves";
                continue;
            }
            ++grown;
            // Sizes must agree before the loop below uses one index for both.
            ASSERT_EQ(grownThreads.size(), whole.size());
            for (size_t i = 0; i < whole.size(); ++i) {
                EXPECT_EQ(grownThreads.Parent(i), whole.Parent(i)) << i;
                EXPECT_EQ(grownThreads.Children(i), whole.Children(i)) << i;
            }
            EXPECT_EQ(grownThreads.Roots(), whole.Roots());
            EXPECT_EQ(grownThreads.Order(), whole.Order());
        }
    }
    // Both ways were taken often.
    EXPECT_GT(refused, 100);
    EXPECT_GT(grown, 1000);
}

TEST(ThreadsTest, BaseSubject) {
    // Stacked prefixes all go, whatever their case or count, and so do the outer blanks; the rest
    // is lower-cased so that subjects compare equal.
    EXPECT_EQ(BaseSubject("  Re: RE:re^12: Hello World "), "hello world");
    EXPECT_TRUE(IsReplySubject("re:x"));
    EXPECT_FALSE(IsReplySubject("Rex: no"));
    // A count opened with a bracket must be closed before the colon, or the subject is an ordinary
    // one.
    EXPECT_FALSE(IsReplySubject("Re[2: broken"));
}

}  // namespace
}  // namespace korvina::msglist
