// XOPMain sent twice on one record, as a host that starts the plug-in again without
// the clean-up would: the weight cache is kept, and one clean-up releases it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "host/xop_abi.h"
#include "quadrature/gauss_weights.h"
#include "standin/declarations.h"
#include "standin/standin_host.h"

extern "C" int XOPMain(XOPRecord* record);

namespace {

TEST(EntryPoint, XOPMainAgainKeepsTheCacheAndItsRules) {
    tessan::standin::Host host;
    XOPRecord record{};
    record.abi_version = TESSAN_XOP_ABI_VERSION;
    record.record_size = sizeof(XOPRecord);
    record.host_version = host.version();
    record.callbacks = host.callbacks();
    record.host_context = &host;

    ASSERT_EQ(0, XOPMain(&record));
    // Kept for comparison after the second call, which must leave the global pointing at this same
    // object.
    GaussWeights* cache = pinstance;
    ASSERT_NE(nullptr, cache);
    std::vector<double> x, w;
    cache->getGaussWeight(17, x, w);

    ASSERT_EQ(0, XOPMain(&record));
    EXPECT_EQ(cache, pinstance);
    // The unchanged pointer alone would not reveal a cache that had been emptied; the count shows
    // that the rule for 17 survived.
    EXPECT_EQ(1u, pinstance->cachedOrderCount());

    // The message has to be in the record before entry() runs, as the call takes no arguments. The
    // test never sets `entry` itself, so it relies on XOPMain having filled it in.
    record.message = TESSAN_XOP_MSG_CLEANUP;
    record.item_count = 0;
    record.entry();
    EXPECT_EQ(nullptr, pinstance);
}

TEST(EntryPoint, AnAttachedPluginIsNotAttachedAgainUntilItIsDetached) {
    tessan::standin::Host host;
    tessan::standin::Declarations declarations;
    std::string error;
    ASSERT_TRUE(tessan::standin::readDeclarationsFile(TESSAN_SOURCE_DIR "/plugin/tessan.xopres", &declarations, &error));
    auto first = tessan::standin::Plugin::attach(host, XOPMain, declarations);
    EXPECT_THROW(tessan::standin::Plugin::attach(host, XOPMain, declarations), std::logic_error);
    // Dropping the first plug-in has to come before the next attach, which would otherwise throw
    // like the one above.
    first.reset();
    EXPECT_TRUE(tessan::standin::Plugin::attach(host, XOPMain, declarations));
}

}  // namespace
