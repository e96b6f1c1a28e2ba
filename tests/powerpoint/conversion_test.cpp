/*
 * Checks the two ways a legacy .ppt becomes a .pptx: through PowerPoint's automation and through
 * LibreOffice. The PowerPoint tests run on a fake whose seam() hands out callbacks that log each
 * call before acting, so a test can compare the order of calls, make a chosen one throw and see
 * when the objects are released. The LibreOffice tests, built outside Windows, use real processes
 * instead: a shell script stands in for soffice, and a forked child runs the conversion so that a
 * signal can end it without ending the test program.
 */
#include "deck_builder.hpp"
#include "powerpoint.hpp"
#include "temp_folder_test.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#endif

namespace velmora::powerpoint {
namespace {

namespace fs = std::filesystem;

// An automation layer that records every call; each call can be made to fail.
struct fake_automation
{
    std::vector<std::string> calls;
    std::string name = "Microsoft PowerPoint";
    // Prefix of the call that is to throw: "open" matches "open /tmp/x/talk.ppt". Empty means that
    // every call succeeds.
    std::string failing;
    std::function<void(const std::string&)> write_copy = [](const std::string& path) {
        velmora::testing::write_deck(path, {});
    };
    // Weak pointers, so that the fake sees when the code under test lets go of an object without
    // keeping it alive itself.
    std::vector<std::weak_ptr<void>> objects;

    // The call is logged before it may throw, so a failing call still appears in calls. An empty
    // prefix would match every call, hence the second condition.
    void step(const std::string& call)
    {
        calls.push_back(call);
        if (call.rfind(failing, 0) == 0 && !failing.empty())
            throw powerpoint_error(call + ": 0x80004005 (fake failure)");
    }
    object make()
    {
        auto made = std::make_shared<int>(0);
        objects.push_back(made);
        return made;
    }
    // The callbacks capture this, so the fake must outlive the automation it returns. They read
    // name, failing and write_copy when called, so a test may set these after construction.
    automation seam()
    {
        automation com;
        com.obtain = [this](const std::string& id) {
            step("obtain " + id);
            return make();
        };
        com.text_form = [this](const object&) {
            step("text");
            return name;
        };
        com.set_visible = [this](const object&, int value) { step("visible " + std::to_string(value)); };
        com.open_presentation = [this](const object&, const std::string& path) {
            step("open " + path);
            return make();
        };
        // The step comes first: when "saveas" is the failing call, write_copy does not run and no
        // file is written here.
        com.save_as = [this](const object&, const std::string& path) {
            step("saveas");
            write_copy(path);
        };
        com.run_command = [this](const std::string& command) { step("command " + command); };
        com.wait_until_closed = [this](const std::string&) { step("wait"); };
        return com;
    }
};

// The name must match to the letter: a lower-case p or a trailing space is enough for a no. A
// throwing call must come back as false, not as an exception.
TEST(check_powerpoint, only_the_exact_name_counts_and_every_failure_means_absent)
{
    struct case_row
    {
        std::string name;
        std::string failing;
        bool expected;
    };
    const std::vector<case_row> rows = {
        {"Microsoft PowerPoint", "", true},
        {"Microsoft Powerpoint", "", false},
        {"Microsoft PowerPoint ", "", false},
        {"WPS Presentation", "", false},
        {"", "", false},
        {"Microsoft PowerPoint", "obtain", false},
        {"Microsoft PowerPoint", "text", false},
    };
    for (const auto& row : rows) {
        fake_automation fake;
        fake.name = row.name;
        fake.failing = row.failing;
        EXPECT_EQ(check_powerpoint(fake.seam()), row.expected) << "[" << row.name << "] " << row.failing;
        // A failing "text" is still logged, so that row expects both calls; a failing "obtain"
        // ends the list after the first.
        std::vector<std::string> expected_calls = {"obtain PowerPoint.Application", "text"};
        if (row.failing == "obtain")
            expected_calls.pop_back();
        EXPECT_EQ(fake.calls, expected_calls) << "no call beyond obtaining and the text form";
        for (const auto& held : fake.objects)
            EXPECT_TRUE(held.expired()) << "the application object is released";
    }
}

class conversion_test : public velmora::testing::temp_folder_test
{
protected:
    fake_automation fake;
};

// With talk.pptx already taken, the result carries two paths: job_path still names talk.pptx,
// while load_path is another file in the same folder that holds the converted copy.
TEST_F(conversion_test, drives_powerpoint_in_order_and_never_overwrites_a_file_of_the_user)
{
    std::ofstream(path("talk.ppt")) << "legacy";
    std::ofstream(path("talk.pptx")) << "the user's own talk.pptx";
    conversion done = convert_with_powerpoint(fake.seam(), path("talk.ppt"));
    // An assertion that stops the test, because the lines below index six calls.
    ASSERT_EQ(fake.calls.size(), 6u);
    EXPECT_EQ(fake.calls[0], "obtain PowerPoint.Application");
    EXPECT_EQ(fake.calls[1], "visible 1");
    EXPECT_EQ(fake.calls[2], "open " + path("talk.ppt"));
    EXPECT_EQ(fake.calls[3], "saveas");
    EXPECT_EQ(fake.calls[4], "command TASKKILL /IM POWERPNT.EXE");
    EXPECT_EQ(fake.calls[5], "wait");
    EXPECT_EQ(done.job_path, path("talk.pptx"));
    EXPECT_NE(done.load_path, path("talk.pptx"));
    EXPECT_EQ(fs::path(done.load_path).parent_path(), fs::path(folder));
    EXPECT_TRUE(fs::exists(done.load_path));
    EXPECT_EQ(velmora::testing::read_file(path("talk.pptx")), "the user's own talk.pptx");
    for (const auto& held : fake.objects)
        EXPECT_FALSE(held.expired()) << "the objects are held until the job start returns";
    // Dropping held releases both objects, the application and the presentation; until then the
    // conversion result alone keeps them alive.
    done.held.reset();
    for (const auto& held : fake.objects)
        EXPECT_TRUE(held.expired());
}

TEST_F(conversion_test, a_failing_step_escapes_and_leaves_no_copy_of_ours)
{
    std::ofstream(path("talk.ppt")) << "legacy";
    for (const std::string failing : {"obtain", "visible", "open", "saveas"}) {
        fake_automation failing_fake;
        failing_fake.failing = failing;
        failing_fake.write_copy = [](const std::string& p) { std::ofstream(p) << "half a file"; };
        EXPECT_THROW(convert_with_powerpoint(failing_fake.seam(), path("talk.ppt")), powerpoint_error) << failing;
        // The command that ends PowerPoint follows the save, so a failure at any step up to the
        // save must not reach it.
        EXPECT_EQ(std::find(failing_fake.calls.begin(), failing_fake.calls.end(), "command TASKKILL /IM POWERPNT.EXE"),
                  failing_fake.calls.end());
        // The one entry left is talk.ppt itself.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << failing;
    }
}

TEST(system_automation, is_absent_where_there_is_no_com_and_answers_at_once)
{
    if (has_com())
        GTEST_SKIP() << "this system has COM; the Windows tests cover it";
    // The same missing COM shows in two ways: the check answers false, while a direct obtain
    // throws.
    EXPECT_FALSE(check_powerpoint(system_automation()));
    EXPECT_THROW(system_automation().obtain("PowerPoint.Application"), powerpoint_error);
}

#ifndef _WIN32 // the LibreOffice road exists only where there is no COM
TEST(libreoffice_conversion, says_what_is_missing_when_there_is_nothing_to_convert_with)
{
    if (has_com())
        GTEST_SKIP() << "this system converts through PowerPoint";
    const char* saved = std::getenv("PATH");
    const std::string original = saved ? saved : "";
    // The search path is changed for the whole process, so it is put back below for the tests that
    // follow.
    setenv("PATH", "/nonexistent", 1);
    try {
        convert_with_libreoffice("/tmp/talk.ppt", std::chrono::seconds(5));
        ADD_FAILURE() << "converted without LibreOffice";
    } catch (const powerpoint_error& error) {
        EXPECT_NE(std::string(error.what()).find("need Microsoft PowerPoint on Windows or LibreOffice"),
                  std::string::npos)
            << error.what();
    }
    setenv("PATH", original.c_str(), 1);
}

// Whether a process has ended: gone, or a zombie that only its parent's reaping keeps listed.
bool has_ended(pid_t process)
{
    // The line starts like "4711 (sleep) Z", so the third word is the state. A file that cannot be
    // read counts as ended.
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string pid, name, state;
    return !(stat >> pid >> name >> state) || state == "Z";
}

// Waits at most limit for the child and gives its status; kills it and gives -1 when it does not end in time.
int wait_at_most(pid_t child, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the child still runs. After the kill, a blocking waitpid
    // reaps the child so that no zombie stays.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status;
}

TEST_F(conversion_test, a_signal_during_the_libreoffice_conversion_ends_it_and_leaves_nothing_behind)
{
    // A LibreOffice that starts a helper, says so and never finishes.
    fs::create_directories(path("bin"));
    fs::create_directories(path("tmp"));
    {
        // The inner block closes the stream, so the script is complete on disk before it is made
        // executable and started.
        std::ofstream script(path("bin/soffice"));
        script << "#!/bin/sh\nsleep 60 &\necho $! > '" << path("helper.pid") << "'\nwait\n";
    }
    fs::permissions(path("bin/soffice"), fs::perms::owner_all);
    std::ofstream(path("talk.ppt")) << "legacy bytes";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The script's folder comes first, so its soffice is found before an installed one; the
        // system folders stay for sleep. Both variables change in the child alone.
        setenv("PATH", (path("bin") + ":/usr/bin:/bin").c_str(), 1);
        setenv("TMPDIR", path("tmp").c_str(), 1);
        try {
            convert_with_libreoffice(path("talk.ppt"), std::chrono::seconds(60));
        } catch (...) {
        }
        // Leaves without unwinding, so the child neither runs the fixture's cleanup nor goes on
        // with the remaining tests.
        _exit(0);
    }
    pid_t helper = 0;
    // Waits up to 500 * 20 ms = 10 s for the helper's process id. Once it is there, the fake
    // soffice is known to be running, and the signal lands in the middle of the conversion.
    for (int i = 0; i < 500 && helper == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream(path("helper.pid")) >> helper;
    }
    ASSERT_GT(helper, 0) << "the fake LibreOffice did not start";
    kill(child, SIGTERM);
    const int status = wait_at_most(child, std::chrono::seconds(20));
    // A child that caught the signal and then exited normally would fail here: it must die of
    // SIGTERM itself. The -1 of a timeout fails too.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "ended as the signal asks, status " << status;
    bool helper_ended = false;
    // The helper is not this process's child, so it cannot be waited for; its state is polled for
    // up to 250 * 20 ms = 5 s.
    for (int i = 0; i < 250 && !helper_ended; ++i) {
        helper_ended = has_ended(helper);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(helper_ended) << "LibreOffice's process group is ended";
    EXPECT_TRUE(fs::is_empty(path("tmp"))) << "no velmora-convert-* folder is left";
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().rfind(".~talk.ppt.", 0), std::string::npos) << entry.path();
    // Keeps a helper that survived from sleeping on after a failed test.
    if (!helper_ended)
        kill(helper, SIGKILL);
}
#endif

} // namespace
} // namespace velmora::powerpoint
