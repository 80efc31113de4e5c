// The workbench's HTTP interface through real requests on loopback to `tessan-host
// serve`: the access check before any endpoint, the root folder's limits, the body's,
// and every endpoint's answer.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include <ostream>
#include <nlohmann/json.hpp>

#include "tests/host/scratch_directory.h"
#include "tests/server/served_workbench.h"

namespace {

using nlohmann::json;

// Sends HTTP requests to a running server process and checks the status, the answer and what is
// left on disk. The Workbench fixture fills a scratch folder and starts a server on it once per
// suite, so the tests of a suite share the folder and the state of the fit. post() sends JSON and
// checks the status, while followFit() waits for a running fit by reading its event stream to the
// end. Suites driven by tables of cases derive from the fixture and cover the refusals. A fit must
// be followed to its end before the next starts, because a second one is answered with 409.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads from the source tree. A file that cannot be opened gives an empty text and no error, so a
// wrong name shows only in the tests that use the content.
std::string example(const std::string& name) { return fileText(std::string(TESSAN_SOURCE_DIR) + "/docs/examples/" + name); }

// One server for the suite, on a folder holding an example measurement and its first
// guess, a sub-folder, and a link to a folder outside it with a file that must stay
// out of reach.
class Workbench : public ::testing::Test {
protected:
    // gtest runs this once for each suite, and the derived suites inherit it, so each of them gets
    // fresh folders and its own server. The server starts last, on a folder that is already
    // complete.
    static void SetUpTestSuite() {
        root_ = new ScratchDirectory();
        outside_ = new ScratchDirectory();
        root_->write("multilayer.dat", example("fe-si-multilayer.dat"));
        root_->write("start.yaml", example("fe-si-start.yaml"));
        std::filesystem::create_directory(root_->path() + "/sub");
        outside_->write("secret.txt", "outside");
        // The link sits inside the root folder but leads to outside_. It serves the LinkOut case
        // and also shows up in the folder listing.
        std::filesystem::create_directory_symlink(outside_->path(), root_->path() + "/out");
        server_ = new ServedWorkbench(root_->path());
    }
    static void TearDownTestSuite() {
        // SIGTERM ends the server cleanly (under the sanitizers: with nothing found).
        if (server_->stop() != 0) ADD_FAILURE() << "tessan-host serve did not end cleanly on SIGTERM";
        // The destructor calls stop() again, which returns at once because the process has already
        // been waited for. The folders go last, after the server that works in them has ended.
        delete server_;
        delete outside_;
        delete root_;
    }
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a port of 0
    // and an empty token.
    void SetUp() override { ASSERT_FALSE(server_->address().empty()) << "tessan-host serve printed no address"; }

    // Sends the body with the token's cookie over a new client and returns the parsed answer. A
    // wrong status is a non-fatal failure, so the caller still gets the body; without any answer
    // the result is a null value.
    static json post(const std::string& path, const json& body, int expected = 200) {
        auto result = server_->client()->Post(path.c_str(), body.dump(), "application/json");
        EXPECT_TRUE(result) << path;
        if (!result) return json();
        EXPECT_EQ(result->status, expected) << path << ": " << result->body;
        // The last argument turns exceptions off: a body that is not JSON gives a discarded value,
        // and the test goes on to its own checks instead of being ended by a throw.
        return json::parse(result->body, nullptr, false);
    }
    static json startSample() { return {{"text", fileText(root_->path() + "/start.yaml")}}; }
    // Follows the fit's event stream to its end; the last state.
    static json followFit() {
        // Collects the whole stream before looking at it, since a chunk may end in the middle of
        // an event.
        std::string stream;
        auto client = server_->client();
        // Blocks until the server closes the stream; returning true asks for more. The client's
        // read timeout of 60 seconds limits how long the stream may stay silent.
        client->Get("/api/fit/events", [&](const char* data, size_t length) {
            stream.append(data, length);
            return true;
        });
        // Only the last event counts, as it carries the final state. A stream without events gives
        // a null value.
        const size_t last = stream.rfind("data: ");
        if (last == std::string::npos) return json();
        // The 6 is the length of "data: ". For "data: {}\n" at position 0 the newline is at 8, so
        // 8 - 0 - 6 = 2 characters are taken, "{}". Without a closing newline, substr stops at the
        // end of the stream.
        return json::parse(stream.substr(last + 6, stream.find('\n', last) - last - 6), nullptr, false);
    }

    // Static because gtest builds a new fixture object for each test, while the folders and the
    // server last for the whole suite.
    static ScratchDirectory* root_;
    static ScratchDirectory* outside_;
    static ServedWorkbench* server_;
};

ScratchDirectory* Workbench::root_ = nullptr;
ScratchDirectory* Workbench::outside_ = nullptr;
ServedWorkbench* Workbench::server_ = nullptr;

// Requests the access check refuses before any endpoint runs.
struct Refusal {
    const char* name;
    const char* method;
    const char* path;    // {token} is replaced by the server's token
    const char* host;    // {port} by its port
    const char* cookie;  // the token cookie's value; "" none
    const char* origin;
    // Text that the answer's error must contain; it tells which check refused the request, as they
    // all answer 403.
    const char* says;
};

// The later rows are right in everything but one point. WrongHost and WrongPortInHost carry the
// real token, so only the Host header can refuse them; PostWithoutCookie shows that the token in
// the address is not enough for a POST; PostFromOtherPage has the right cookie and Host and fails
// on its Origin alone.
const Refusal kRefusals[] = {
    {"NoToken", "GET", "/", "127.0.0.1:{port}", "", "", "token is missing"},
    {"WrongToken", "GET", "/?token=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
     "127.0.0.1:{port}", "", "", "token is wrong"},
    {"ShortToken", "GET", "/?token=0", "localhost:{port}", "", "", "token is wrong"},
    {"WrongHost", "GET", "/?token={token}", "rebound.example:{port}", "", "", "Host"},
    {"WrongPortInHost", "GET", "/?token={token}", "127.0.0.1:1", "", "", "Host"},
    {"PostWithoutCookie", "POST", "/api/files?token={token}", "127.0.0.1:{port}", "", "", "cookie"},
    {"PostWithWrongCookie", "POST", "/api/files", "127.0.0.1:{port}", "not-the-token", "", "cookie"},
    {"PostFromOtherPage", "POST", "/api/files", "127.0.0.1:{port}", "{token}", "http://other.example", "other.example"},
};

// The case as test lists and failures show it: its label, not its bytes.
void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name; }

// Workbench already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class WorkbenchAccess : public Workbench, public ::testing::WithParamInterface<Refusal> {};

TEST_P(WorkbenchAccess, RefusesBeforeAnyEndpoint) {
    const Refusal& r = GetParam();
    auto replace = [](std::string text, const std::string& key, const std::string& value) {
        for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
        return text;
    };
    auto fill = [&](const char* text) {
        return replace(replace(text, "{token}", server_->token()), "{port}", std::to_string(server_->port()));
    };
    // Giving Host here keeps httplib from filling in its own, which would be the right one and
    // would defeat the Host cases.
    httplib::Headers headers = {{"Host", fill(r.host)}};
    // An empty string leaves the header out altogether, which is a different request from one with
    // an empty cookie.
    if (*r.cookie) headers.insert({"Cookie", "tessan_token=" + fill(r.cookie)});
    if (*r.origin) headers.insert({"Origin", r.origin});
    // Without the default cookie, so that the cookie of the case is the only one sent.
    auto client = server_->client(false);
    auto result = std::string(r.method) == "GET" ? client->Get(fill(r.path).c_str(), headers)
                                                 : client->Post(fill(r.path).c_str(), headers, "{}", "application/json");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 403);
    EXPECT_NE(json::parse(result->body)["error"].get<std::string>().find(r.says), std::string::npos) << result->body;
    // A refused request must not be handed the cookie that would open the next one.
    EXPECT_FALSE(result->has_header("Set-Cookie"));
}

INSTANTIATE_TEST_SUITE_P(Requests, WorkbenchAccess, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(Workbench, TokenInTheAddressGivesThePageAndAStrictCookie) {
    auto client = server_->client(false);
    auto page = client->Get(("/?token=" + server_->token()).c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<html"), std::string::npos);
    const std::string cookie = page->get_header_value("Set-Cookie");
    EXPECT_NE(cookie.find("tessan_token=" + server_->token()), std::string::npos);
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
    // The cookie alone opens the page's files after that; nothing outside them.
    auto withCookie = server_->client();
    EXPECT_EQ(withCookie->Get("/")->status, 200);
    EXPECT_EQ(withCookie->Get("/vendor/uPlot.iife.min.js")->status, 200);
    // Climbs two levels from vendor. Any status but 200 passes, so the test does not fix how the
    // server turns the path down.
    auto escape = withCookie->Get("/vendor/../../CMakeCache.txt");
    ASSERT_TRUE(escape);
    EXPECT_NE(escape->status, 200);
}

// Paths that lead out of the root folder, refused by every endpoint that takes one.
struct OutsidePath {
    const char* name;
    const char* path;
};
// ParentStepInside starts in a folder that exists and only its second step up leaves the root.
// LinkOut is relative and has no step up, so it can be told from a good path only by following the
// link.
const OutsidePath kOutside[] = {
    {"ParentStep", "../secret.txt"},
    {"ParentStepInside", "sub/../../secret.txt"},
    {"Absolute", "/etc/hostname"},
    {"LinkOut", "out/secret.txt"},
};

// The case as test lists and failures show it: its label, not its bytes.
void PrintTo(const OutsidePath& c, std::ostream* out) { *out << c.name; }

class WorkbenchRoot : public Workbench, public ::testing::WithParamInterface<OutsidePath> {};

TEST_P(WorkbenchRoot, RefusesPathsOutOfTheFolder) {
    const std::string path = GetParam().path;
    EXPECT_TRUE(post("/api/load", {{"path", path}}, 403).contains("error"));
    EXPECT_TRUE(post("/api/save", {{"path", path}, {"text", "overwritten"}}, 403).contains("error"));
    // The data endpoint answers 400 where the others answer 403, so the status differs for the
    // same path.
    EXPECT_TRUE(post("/api/data", {{"data", {{"path", path}}}}, 400).contains("error"));
    EXPECT_TRUE(post("/api/files", {{"folder", path}}, 403).contains("error"));
    // Read from disk after the save attempt: the LinkOut path leads to this very file, so a write
    // that slipped through would show as "overwritten".
    EXPECT_EQ(outside_->read("secret.txt"), "outside");
}

INSTANTIATE_TEST_SUITE_P(Paths, WorkbenchRoot, ::testing::ValuesIn(kOutside),
                         [](const ::testing::TestParamInfo<OutsidePath>& info) { return std::string(info.param.name); });

// Fits the server refuses: what its request cannot say as the command line's options
// at once (400), the rest through the command line's own checks, in its words, as the
// fit's result (exit 2). Each row changes the request of an lm fit of the example.
struct FitRefusal {
    const char* name;
    json change;  // merged into the request
    int status;   // 400, or 202 with the fit's exit 2
    // For a 400 this is the whole error text; for a 202 it is a part of the fit's messages.
    std::string words;
};

// The words depend on the example guess, which varies 4 parameters: twice that is 8, and 7 walkers
// are both odd and too few. A burn of 100 in 100 steps is refused too, as it must be strictly
// shorter. In the last two rows the bounds 12 and 5 are reversed, and the start 9 lies above the
// range 1 to 5.
const FitRefusal kFitRefusals[] = {
    {"UnknownOptionKey", {{"options", {{"populaton", 20}}}}, 400,
     "unknown key 'populaton' in options; the keys are seed, population, maxEvaluations, walkers, steps, burn, thin, "
     "threads"},
    {"MethodNotText", {{"method", 5}}, 400, "method must be a text: lm, de, global or mcmc"},
    {"NoAbsorptionNotBoolean", {{"probe", {{"noAbsorption", "yes"}}}}, 400, "noAbsorption must be true or false"},
    {"MethodUnknown", {{"method", "newton"}}, 202, "--method is lm, de, global or mcmc, not 'newton'\n"},
    {"ThreadsNotWhole", {{"options", {{"threads", 2.5}}}}, 202, "--threads must be a whole number from 1 to "},
    {"EvaluationsZero", {{"options", {{"maxEvaluations", 0}}}}, 202,
     "--max-evaluations must be a whole number from 1 to 1000000000, not 0\n"},
    {"WalkersOdd", {{"method", "mcmc"}, {"options", {{"walkers", 7}}}}, 202,
     "--method mcmc: walkers must be even and at least twice the 4 varied parameters (8), not 7\n"},
    {"BurnNotWithinSteps", {{"method", "mcmc"}, {"options", {{"steps", 100}, {"burn", 100}}}}, 202,
     "--burn must be shorter than the --steps of the run\n"},
    {"PopulationWithMcmc", {{"method", "mcmc"}, {"options", {{"population", 20}}}}, 202,
     "--population belongs to --method de or global\n"},
    {"SampleBoundsReversed", {{"sample", {{"text", "stack: air | F | Si\nlayers: {F: {material: Fe, thickness: "
                                                    "{magnitude: 9, vary: [12, 5]}}}\n"}}}},
     202, "F.thickness: the lower bound 12 must be below the upper bound 5\n"},
    {"SampleStartOutside", {{"sample", {{"text", "stack: air | F | Si\nlayers: {F: {material: Fe, thickness: "
                                                  "{magnitude: 9, vary: [1, 5]}}}\n"}}}},
     202, "F.thickness: the start 9 lies outside its bounds 1:5\n"},
};

// gtest finds this through the argument's namespace, so it must stay in the same namespace as
// FitRefusal.
void PrintTo(const FitRefusal& c, std::ostream* out) { *out << c.name; }

class WorkbenchFitRefusal : public Workbench, public ::testing::WithParamInterface<FitRefusal> {};

TEST_P(WorkbenchFitRefusal, InTheCommandLinesWords) {
    const FitRefusal& r = GetParam();
    json request = {{"sample", startSample()}, {"data", {{"path", "multilayer.dat"}}}, {"method", "lm"}};
    // Replaces whole top-level keys: a row's sample takes the place of the example's text, and a
    // row's method that of "lm". Keys a row does not name stay as they are.
    request.update(r.change);
    const json answer = post("/api/fit", request, r.status);
    // A 400 means that no fit was started, so there is no event stream to follow.
    if (r.status == 400) {
        EXPECT_EQ(answer["error"], r.words);
        return;
    }
    // Following the stream to its end also leaves the shared server free for the next row.
    const json result = followFit()["result"];
    EXPECT_EQ(result["exit"], 2) << result.dump();
    EXPECT_NE(result["messages"].get<std::string>().find(r.words), std::string::npos) << result["messages"];
}

INSTANTIATE_TEST_SUITE_P(Fits, WorkbenchFitRefusal, ::testing::ValuesIn(kFitRefusals),
                         [](const ::testing::TestParamInfo<FitRefusal>& info) { return std::string(info.param.name); });

TEST_F(Workbench, RefusesMalformedAndOversizeBodies) {
    auto client = server_->client();
    auto malformed = client->Post("/api/model", "{\"sample\": ", "application/json");
    ASSERT_TRUE(malformed);
    EXPECT_EQ(malformed->status, 400);
    EXPECT_NE(json::parse(malformed->body)["error"].get<std::string>().find("not JSON"), std::string::npos);
    // Valid JSON, but a list where the endpoint needs an object.
    EXPECT_EQ(client->Post("/api/model", "[1, 2]", "application/json")->status, 400);
    // 16u << 20 is 16777216 bytes, and one more is just over the limit. Blanks alone are not JSON
    // either, so 413 instead of 400 shows that the size is checked before the content.
    auto oversize = client->Post("/api/model", std::string((16u << 20) + 1, ' '), "application/json");
    ASSERT_TRUE(oversize);
    EXPECT_EQ(oversize->status, 413);
    // The server still answers after each.
    EXPECT_EQ(client->Post("/api/files", "{}", "application/json")->status, 200);
}

TEST_F(Workbench, ListsTheFolderAndReadsDataFromAFileOrDroppedText) {
    const json files = post("/api/files", json::object());
    std::vector<std::string> names;
    for (const json& e : files["entries"]) names.push_back(e["name"]);
    // Folders come before files, and the link is listed although its content is refused. The tests
    // of this suite share the folder, so those that save write into sub; a new file beside
    // start.yaml would break this list.
    EXPECT_EQ(names, (std::vector<std::string>{"out", "sub", "multilayer.dat", "start.yaml"}));

    const json fromFile = post("/api/data", {{"data", {{"path", "multilayer.dat"}}}});
    const json dropped = post("/api/data", {{"data", {{"name", "m.dat"}, {"text", example("fe-si-multilayer.dat")}}}});
    EXPECT_EQ(fromFile["q"].size(), 240u);
    EXPECT_EQ(fromFile["q"], dropped["q"]);
    EXPECT_EQ(fromFile["dq"], dropped["dq"]);
    // A file inside the root that holds no data is refused with an error that names it.
    EXPECT_NE(post("/api/data", {{"data", {{"path", "start.yaml"}}}}, 400)["error"].get<std::string>().find("start.yaml"),
              std::string::npos);
}

TEST_F(Workbench, ModelFollowsTextAndTableAlike) {
    const json data = {{"path", "multilayer.dat"}};
    const json fromText = post("/api/model", {{"sample", startSample()}, {"data", data}});
    ASSERT_TRUE(fromText.contains("table")) << fromText.dump();
    // A reference into fromText, used as the yardstick for both later models.
    const json& curve = fromText["curve"];
    EXPECT_EQ(curve["r"].size(), 240u);
    EXPECT_EQ(curve["residuals"].size(), 240u);
    EXPECT_GT(curve["profile"]["z"].size(), 10u);
    EXPECT_GT(curve["chi2PerPoint"].get<double>(), 0.0);

    // The table, written back as text, is the same film: the same curve.
    const json fromTable = post("/api/model", {{"sample", {{"table", fromText["table"]}}}, {"data", data}});
    // ASSERT stops at the first point that differs instead of reporting up to 240 of them. The
    // tolerance is relative, so small reflectivities are held as tightly as large ones.
    for (size_t i = 0; i < 240; ++i)
        ASSERT_NEAR(fromTable["curve"]["r"][i].get<double>(), curve["r"][i].get<double>(),
                    1e-12 * curve["r"][i].get<double>()) << i;
    // Its varied numbers stay varied, under the table's names.
    std::vector<std::string> varied;
    for (const json& p : fromTable["parameters"])
        if (p["varied"].get<bool>()) varied.push_back(p["name"]);
    EXPECT_EQ(varied.size(), 4u) << fromTable["parameters"].dump();

    // A thicker iron layer moves the fringes.
    json table = fromText["table"];
    // The indices follow the layers of start.yaml: row 2 is the repeated group and its first row
    // is the iron layer. The change is made on a copy, so fromText stays as it was.
    table["rows"][2]["rows"][0]["thickness"]["value"] = 80.0;
    const json thicker = post("/api/model", {{"sample", {{"table", table}}}, {"data", data}});
    // One point in the middle of the 240 is enough to show that the curve was computed anew.
    EXPECT_NE(thicker["curve"]["r"][120], curve["r"][120]);
    EXPECT_NE(thicker["text"].get<std::string>().find("magnitude: 80"), std::string::npos) << thicker["text"];

    // Without data, reflect's default grid.
    EXPECT_EQ(post("/api/model", {{"sample", startSample()}})["curve"]["q"].size(), 300u);
}

TEST_F(Workbench, ModelRefusesWhatTheSampleLibraryRefuses) {
    // A repeat count of 0 is a fault in the sample itself. The answer carries the text back beside
    // the error.
    const json bad = post("/api/model", {{"sample", {{"text", "stack: air | 0 ( Fe 7 ) | Si\n"}}}}, 400);
    EXPECT_NE(bad["error"].get<std::string>().find("sample"), std::string::npos) << bad.dump();
    EXPECT_EQ(bad["text"], "stack: air | 0 ( Fe 7 ) | Si\n");
    // One row alone cannot have a backing. json::array states outright that the single row is a
    // list.
    const json noBacking = post("/api/model", {{"sample", {{"table", {{"rows", json::array({{{"name", "air"}, {"material", {{"formula", "N8O2"}}}}})}}}}}}, 400);
    EXPECT_NE(noBacking["error"].get<std::string>().find("backing"), std::string::npos);
    // The X-ray probe is chosen without an energy, and the error must say that this is what it
    // lacks.
    const json xray = post("/api/model", {{"sample", startSample()}, {"probe", {{"probe", "xray"}}}}, 400);
    EXPECT_NE(xray["error"].get<std::string>().find("energy"), std::string::npos) << xray.dump();
}

TEST_F(Workbench, SavesThroughTheSafeOutputRulesAndLoadsBack) {
    // The answer names the file by the path that was sent, relative to the root folder.
    EXPECT_EQ(post("/api/save", {{"path", "sub/session.json"}, {"text", "{\"a\": 1}"}})["saved"], "sub/session.json");
    EXPECT_EQ(post("/api/load", {{"path", "sub/session.json"}})["text"], "{\"a\": 1}");
    EXPECT_NE(post("/api/save", {{"path", "sub"}, {"text", "x"}}, 400)["error"].get<std::string>().find("directory"),
              std::string::npos);
    // A missing parent folder is an error; saving does not create it.
    EXPECT_NE(post("/api/save", {{"path", "missing/x.json"}, {"text", "x"}}, 400)["error"].get<std::string>().find("does not exist"),
              std::string::npos);
}

TEST_F(Workbench, DrawsTheFigureAsFitDoes) {
    // Uses the client directly, because the answer is the drawing itself and post() would try to
    // parse it as JSON.
    auto client = server_->client();
    const json request = {{"sample", startSample()}, {"data", {{"path", "multilayer.dat"}}}, {"format", "svg"}};
    auto svg = client->Post("/api/figure", request.dump(), "application/json");
    ASSERT_TRUE(svg);
    EXPECT_EQ(svg->status, 200);
    EXPECT_NE(svg->body.find("<svg"), std::string::npos);
    json saved = request;
    saved["format"] = "png";
    // With a path the figure goes to a file in the root folder instead of into the answer.
    saved["path"] = "sub/figure.png";
    post("/api/figure", saved);
    // A PNG file starts with the byte 0x89 followed by these three letters, hence the start at 1.
    EXPECT_EQ(root_->read("sub/figure.png").substr(1, 3), "PNG");
}

TEST_F(Workbench, FitsOnceAtATimeStreamsAndStops) {
    const json fit = {{"sample", startSample()}, {"data", {{"path", "multilayer.dat"}}}, {"method", "lm"}};
    post("/api/fit", fit, 202);
    // Sent right after the first, with nothing in between, because the refusal needs that fit to
    // be still running.
    post("/api/fit", fit, 409);  // not twice
    json state = followFit();
    ASSERT_FALSE(state["running"].get<bool>()) << state.dump();
    // A reference into state: it means the first fit only until state is assigned again after the
    // sampling run, so every comparison with it has to come before that.
    const json& result = state["result"];
    EXPECT_EQ(result["exit"], 0) << result["messages"];
    EXPECT_EQ(result["report"]["method"], "lm");
    EXPECT_EQ(result["report"]["varied_names"].size(), 4u);
    const std::string fitted = result["fittedSample"].get<std::string>();
    EXPECT_NE(fitted.find("error_value"), std::string::npos);
    // Files are named as the page names them, not by the server's paths.
    EXPECT_NE(fitted.find(" fitted to multilayer.dat by lm"), std::string::npos) << fitted;
    // Resolved through any links, so that the search is for the folder's real path, in case the
    // scratch folder is reached through one.
    const std::string folder = std::filesystem::canonical(root_->path()).string();
    for (const char* text : {"output", "fittedSample"})
        EXPECT_EQ(result[text].get<std::string>().find(folder), std::string::npos) << result[text];
    EXPECT_EQ(result["report"].dump().find(folder), std::string::npos);
    EXPECT_FALSE(state["progress"].empty());
    // The state as it stays once the stream has ended.
    auto now = server_->client()->Get("/api/fit");
    ASSERT_TRUE(now);
    EXPECT_EQ(json::parse(now->body)["result"]["report"], result["report"]);
    // Dropped data are fitted as the file they came from.
    json dropped = fit;
    dropped["data"] = {{"name", "multilayer.dat"}, {"text", example("fe-si-multilayer.dat")}};
    post("/api/fit", dropped, 202);
    const json droppedResult = followFit()["result"];
    EXPECT_NE(droppedResult["fittedSample"].get<std::string>().find(" fitted to multilayer.dat by lm"),
              std::string::npos) << droppedResult["fittedSample"];
    // The same numbers fitted by the same method must give exactly equal values, so no tolerance
    // is used.
    const json fromDropped = droppedResult["report"];
    for (const std::string name : result["report"]["varied_names"])
        EXPECT_EQ(fromDropped["parameters"][name]["value"], result["report"]["parameters"][name]["value"]) << name;
    // The curve follows the sample again once the fit gave the plug-in back.
    post("/api/model", {{"sample", {{"text", result["fittedSample"]}}}, {"data", {{"path", "multilayer.dat"}}}});

    // A long sampling run stops on request with its best point so far.
    json sampling = fit;
    sampling["method"] = "mcmc";
    // 16 walkers pass the checks, being even and at least 8. The 20000 steps are there to keep the
    // run going well past the pause below.
    sampling["options"] = {{"steps", 20000}, {"walkers", 16}};
    post("/api/fit", sampling, 202);
    // Gives the run time to get going before the stop, so that there is a best point to report.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    post("/api/fit/stop", json::object());
    state = followFit();
    EXPECT_FALSE(state["running"].get<bool>());
    // A stopped run ends with 3, apart from 0 for a finished fit and 2 for a refused one.
    EXPECT_EQ(state["result"]["exit"], 3) << state["result"]["messages"];

    // The method's options go through the command line's checks, in its words.
    json wrong = fit;
    // The key is known and its value is a number, so the request is accepted with 202 and the
    // refusal arrives as the fit's result.
    wrong["options"] = {{"seed", -1}};
    post("/api/fit", wrong, 202);
    state = followFit();
    EXPECT_EQ(state["result"]["exit"], 2);
    EXPECT_NE(state["result"]["messages"].get<std::string>().find("--seed"), std::string::npos);
}

}  // namespace
