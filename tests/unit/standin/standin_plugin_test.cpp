// The stand-in's side of the boundary, driven by a fake plug-in linked into the test.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "standin/standin_host.h"

namespace {

// The items are copied out because fakeEntry reads every message from the same record, whose
// contents change with the next one.
struct Message {
    int code;
    std::vector<intptr_t> items;
};

// What the fake plug-in saw. Reset by the fixture.
XOPRecord* fakeRecord = nullptr;
// Has no lock: captureRecord, the function run from several threads, does not touch it.
std::vector<Message> fakeMessages;

// The fake's one implemented function: keeps the first four words of its record (on
// the calling thread) and answers code 7 with ten times its number as the result.
thread_local uint64_t capturedWords[4];

// Word 0 holds the number, since parameters lie in reverse order, and word 3 holds the result. The
// copy is taken before the result is written, so capturedWords[3] still shows the initial value
// the caller passed. For x = 0.25 the result becomes 2.5.
int captureRecord(void* params) {
    std::memcpy(capturedWords, params, sizeof capturedWords);
    double x = 0.0;
    std::memcpy(&x, &capturedWords[0], sizeof x);
    static_cast<double*>(params)[3] = x * 10.0;
    return 7;
}

// Takes no arguments: code and items are read from the record that fakeXOPMain saved, and the
// answer goes back through its result field. items[0] is read only after the code has matched,
// because a cleanup message carries no items.
void fakeEntry() {
    Message message{fakeRecord->message, {}};
    for (int i = 0; i < fakeRecord->item_count; ++i) message.items.push_back(fakeRecord->items[i]);
    fakeMessages.push_back(message);
    // Index 0 is implemented, the others are not.
    bool wantsFirst = message.code == TESSAN_XOP_MSG_FUNCADDRS && fakeRecord->items[0] == 0;
    fakeRecord->result = wantsFirst ? reinterpret_cast<intptr_t>(&captureRecord) : 0;
}

// Sets the entry before looking at the version, so even a refusing plug-in can be sent messages.
// Version 650 is below 700 and gives return value 1 with 163 in the record; 812 gives 0 and 0.
int fakeXOPMain(XOPRecord* record) {
    fakeRecord = record;
    record->entry = fakeEntry;
    bool tooOld = record->host_version < 700;
    record->result = tooOld ? 163 : 0;
    return tooOld ? 1 : 0;
}

// Declares two functions although fakeEntry supplies an address only for index 0, so "Absent"
// stands for a declared function without an entry point. EXPECT_TRUE is used because gtest's
// ASSERT macros need a function returning void.
tessan::standin::Declarations fakeDeclarations() {
    tessan::standin::Declarations declarations;
    std::string error;
    EXPECT_TRUE(
        tessan::standin::parseDeclarations("function 0 Point number threadsafe w:wave x:number\n"
                                   "function 1 Absent number threadsafe w:wave\n",
                                   &declarations, &error))
        << error;
    return declarations;
}

class StandinPlugin : public ::testing::Test {
protected:
    // The globals outlive each test, and a plug-in destroyed at the end of one test still appends
    // its cleanup message, so they are cleared before the next.
    void SetUp() override {
        fakeRecord = nullptr;
        fakeMessages.clear();
    }
    // A fixture member, so it outlives the plug-in objects that the test bodies hold as locals.
    tessan::standin::Host host;
};

// The version has to be set before attach, because fakeXOPMain reads it from the record during
// that call.
TEST_F(StandinPlugin, StartsWithARecordAndAsksForEveryFunction) {
    host.setVersion(812);
    auto plugin = tessan::standin::Plugin::attach(host, fakeXOPMain, fakeDeclarations());
    ASSERT_NE(fakeRecord, nullptr);
    EXPECT_EQ(fakeRecord->abi_version, static_cast<uint32_t>(TESSAN_XOP_ABI_VERSION));
    EXPECT_EQ(fakeRecord->record_size, sizeof(XOPRecord));
    EXPECT_EQ(fakeRecord->host_version, 812);
    EXPECT_EQ(fakeRecord->callbacks, host.callbacks());
    EXPECT_EQ(fakeRecord->host_context, &host);
    EXPECT_EQ(plugin->mainReturn(), 0);

    // Attaching asks once per declared function, in table order, with the index as the single
    // item.
    ASSERT_EQ(fakeMessages.size(), 2u);
    for (int index = 0; index < 2; ++index) {
        EXPECT_EQ(fakeMessages[index].code, TESSAN_XOP_MSG_FUNCADDRS);
        EXPECT_EQ(fakeMessages[index].items, std::vector<intptr_t>{index});
    }
    EXPECT_EQ(plugin->entryPoint(0), &captureRecord);
    EXPECT_EQ(plugin->entryPoint(1), nullptr);
    // An index past the end of the table gives a null entry point too, just like a function the
    // plug-in declined.
    EXPECT_EQ(plugin->entryPoint(2), nullptr);

    // Destroying the plug-in sends the cleanup message. It can still be inspected afterwards
    // because fakeMessages is a global.
    plugin.reset();
    ASSERT_EQ(fakeMessages.size(), 3u);
    EXPECT_EQ(fakeMessages[2].code, TESSAN_XOP_MSG_CLEANUP);
    EXPECT_TRUE(fakeMessages[2].items.empty());
}

// A nonzero return from the main function does not stop attach: the addresses are still requested
// and cleanup is still sent, which makes three messages again.
TEST_F(StandinPlugin, ARefusingPluginStillAnswersAndIsCleanedUp) {
    host.setVersion(650);
    auto plugin = tessan::standin::Plugin::attach(host, fakeXOPMain, fakeDeclarations());
    EXPECT_EQ(plugin->mainReturn(), 1);
    EXPECT_EQ(plugin->mainAnswer(), 163);
    EXPECT_EQ(plugin->entryPoint(0), &captureRecord);
    plugin.reset();
    ASSERT_EQ(fakeMessages.size(), 3u);
    EXPECT_EQ(fakeMessages[2].code, TESSAN_XOP_MSG_CLEANUP);
}

TEST_F(StandinPlugin, RecordHoldsParametersReversedThenAZeroSlotThenTheResult) {
    auto plugin = tessan::standin::Plugin::attach(host, fakeXOPMain, fakeDeclarations());
    TessanWaveHandle wave = host.makeWave({1.0});
    // Filling the words with ones first means that the zero expected in word 2 must have come from
    // the record.
    std::memset(capturedWords, 0xff, sizeof capturedWords);
    tessan::standin::CallResult outcome =
        plugin->call("Point", {tessan::standin::Arg::wave(wave), tessan::standin::Arg::number(0.25)}, -8.0);
    EXPECT_EQ(outcome.code, 7);
    EXPECT_EQ(outcome.result, 2.5);

    // The words are copied back with memcpy because they hold a double, a handle and a double as
    // raw bits. Declared order is w, x; the record holds x, w, zero, result.
    double x = 0, initial = 0;
    TessanWaveHandle passed = nullptr;
    std::memcpy(&x, &capturedWords[0], sizeof x);
    std::memcpy(&passed, &capturedWords[1], sizeof passed);
    std::memcpy(&initial, &capturedWords[3], sizeof initial);
    EXPECT_EQ(x, 0.25);
    EXPECT_EQ(passed, wave);
    EXPECT_EQ(capturedWords[2], 0u);
    EXPECT_EQ(initial, -8.0);
}

TEST_F(StandinPlugin, RefusesCallsThatDoNotMatchTheDeclaration) {
    auto plugin = tessan::standin::Plugin::attach(host, fakeXOPMain, fakeDeclarations());
    TessanWaveHandle wave = host.makeWave({1.0});
    using tessan::standin::Arg;
    // In turn: an unknown name, too few arguments, a number where a wave is declared, and a wave
    // where a number is declared.
    EXPECT_THROW(plugin->call("Nothing", {}), std::invalid_argument);
    EXPECT_THROW(plugin->call("Point", {Arg::wave(wave)}), std::invalid_argument);
    EXPECT_THROW(plugin->call("Point", {Arg::number(1), Arg::number(2)}), std::invalid_argument);
    EXPECT_THROW(plugin->call("Point", {Arg::wave(wave), Arg::wave(wave)}), std::invalid_argument);
    try {
        plugin->call("Absent", {Arg::wave(wave)});
        ADD_FAILURE() << "a function without an entry point was called";
    } catch (const std::invalid_argument& refusal) {
        EXPECT_STREQ(refusal.what(), "Absent is not available in this plug-in");
    }
}

// Every thread passes its own number and expects ten times that back, so a record shared between
// calls would show up as another thread's result. Each thread writes only its own element of
// results, which needs no lock, and the joins come before the reading. Thread 3, for example,
// stores 30.0 only after 200 correct answers.
TEST_F(StandinPlugin, CallsFromSeveralThreadsKeepTheirOwnRecords) {
    auto plugin = tessan::standin::Plugin::attach(host, fakeXOPMain, fakeDeclarations());
    TessanWaveHandle wave = host.makeWave({1.0});
    std::vector<double> results(8, 0.0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int repeat = 0; repeat < 200; ++repeat) {
                auto outcome =
                    plugin->call("Point", {tessan::standin::Arg::wave(wave), tessan::standin::Arg::number(t)});
                if (outcome.result != t * 10.0) return;
            }
            results[t] = t * 10.0;
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(results[t], t * 10.0) << t;
}

// sendMessage hands back what the entry left in the result field, here the address of
// captureRecord. A list of five items is refused with invalid_argument.
TEST_F(StandinPlugin, MessagesAreSentFromTheMainThreadOnly) {
    auto plugin = tessan::standin::Plugin::attach(host, fakeXOPMain, fakeDeclarations());
    EXPECT_EQ(plugin->sendMessage(TESSAN_XOP_MSG_FUNCADDRS, {0}),
              reinterpret_cast<intptr_t>(&captureRecord));
    EXPECT_EQ(fakeMessages.back().items, std::vector<intptr_t>{0});
    EXPECT_THROW(plugin->sendMessage(3, {1, 2, 3, 4, 5}), std::invalid_argument);
    bool refused = false;
    // The exception is caught inside the thread, since one that escaped would end the program
    // through std::terminate. The flag carries the outcome out, and join makes it readable here.
    std::thread([&] {
        try {
            plugin->sendMessage(3, {});
        } catch (const std::logic_error&) {
            refused = true;
        }
    }).join();
    EXPECT_TRUE(refused);
}

}  // namespace
