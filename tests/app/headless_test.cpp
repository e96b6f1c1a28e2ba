// End to end: velmora-headless against the lean fake service, both as real processes.
#include "deck_builder.hpp"
#include "presentation.hpp"
#include "run_walk.hpp"
#include "temp_folder_test.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::run_xml;
using testing::slide_xml;
using testing::text_box;

// Runs program with arguments in place of this (forked) process; it never returns.
[[noreturn]] void exec_program(const char* program, const std::vector<std::string>& arguments)
{
    // argv holds bare pointers into args, so args must be complete before they are taken and must
    // live until execv. execv needs the closing null pointer to find the end of the list.
    std::vector<std::string> args = {program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and the stream buffers
    // inherited from the test process, which exit would flush a second time; 127 is the shell's
    // status for a command it cannot find.
    _exit(127);
}

// The fake service as a child process for as long as the object lives. The constructor forks,
// sends the child's standard output into a pipe and reads the port from it, so a constructed
// object has a port for url(). Not to be copied: each copy's destructor would signal and wait for
// the same pid.
struct fake_process
{
    pid_t pid = -1;
    int port = 0;
    explicit fake_process(const std::vector<std::string>& extra = {})
    {
        int pipe_ends[2];
        if (pipe(pipe_ends) != 0)
            throw std::runtime_error("pipe");
        pid = fork();
        if (pid == 0) {
            dup2(pipe_ends[1], 1);
            close(pipe_ends[0]);
            exec_program(VELMORA_FAKE_SERVICE, extra);
        }
        // The parent must give up its write end: otherwise a child that dies without printing a
        // port would leave fscanf waiting for ever instead of meeting the end of the pipe.
        close(pipe_ends[1]);
        FILE* out = fdopen(pipe_ends[0], "r");
        // Blocks until the child has printed its port, so no test has to sleep before its first
        // request.
        if (std::fscanf(out, "%d", &port) != 1)
            throw std::runtime_error("the fake service did not start");
        std::fclose(out);
    }
    ~fake_process()
    {
        // Waiting after the signal reaps the child, so the service neither outlives its test nor
        // stays behind as a zombie.
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }
};

// What a finished program left: its exit status, or -1 when the shell did not exit normally, and
// all it wrote to the two output streams.
struct run_result
{
    int status;
    std::string out;
    std::string err;
};

// Runs a program with the arguments in the given language (the locale LANG names, the other locale variables
// cleared: the tests do not depend on the machine's).
run_result run_program(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                       const std::string& language = "C.UTF-8", const std::string& environment = "")
{
    // environment stands before LANG because env takes options such as -u DISPLAY only ahead of
    // the first assignment. It is pasted in unquoted, so the shell splits it into words. env
    // removes variables before it assigns any, so a LANGUAGE or LC_ALL set in environment holds.
    std::string command =
        "env -u LANGUAGE -u LC_ALL -u LC_MESSAGES " + environment + " LANG=" + language + " '" + program + "'";
    for (const auto& argument : arguments) {
        // Each argument goes into single quotes, and a single quote inside closes them, adds an
        // escaped one and opens them again: it's becomes 'it'\''s'. Blanks, line breaks and other
        // shell characters thus reach the program unchanged.
        std::string quoted = "'";
        for (char c : argument)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += " " + quoted + "'";
    }
    // Standard input is /dev/null, so a program that tries to read meets the end at once instead
    // of waiting for a terminal.
    command += " >'" + folder + "/.out' 2>'" + folder + "/.err' </dev/null";
    int status = std::system(command.c_str());
    run_result result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, testing::read_file(folder + "/.out"),
                      testing::read_file(folder + "/.err")};
    // Removed before the test looks at the folder: some tests count its entries or search it for
    // hidden files.
    fs::remove(folder + "/.out");
    fs::remove(folder + "/.err");
    return result;
}

run_result run_headless(const std::vector<std::string>& arguments, const std::string& folder,
                        const std::string& language = "C.UTF-8", const std::string& environment = "")
{
    return run_program(VELMORA_HEADLESS, arguments, folder, language, environment);
}

// A deck of one text box of 1 x 0.25 inch, whose translated text needs a smaller scale.
void write_growing_label(const std::string& file)
{
    // Sizes are in EMU, 914400 to the inch, and sz is in hundredths of a point: 12-point text in a
    // box 18 points high. Annotated, the 18 characters become 40, which take more lines than the
    // box has room for.
    const std::string box = R"(<p:sp><p:nvSpPr><p:cNvPr id="2" name="Box"/><p:cNvSpPr txBox="1"/><p:nvPr/></p:nvSpPr>)"
                            R"(<p:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="914400" cy="228600"/></a:xfrm></p:spPr>)"
                            R"(<p:txBody><a:bodyPr/><a:lstStyle/><a:p>)" +
                            run_xml("A label that grows", R"(<a:rPr sz="1200"/>)") + "</a:p></p:txBody></p:sp>";
    testing::write_deck(file, {slide_xml(box)});
}

// Whether text holds two words of three ASCII letters or more in a row: a phrase of a library's English.
bool has_english_phrase(const std::string& text)
{
    // The length of the row of ASCII letters at a position, 0 past the end or at another
    // character. The cast matters: isalpha is undefined for a negative char, which the bytes of
    // UTF-8 Chinese can be.
    const auto letters_at = [&text](size_t at) {
        size_t count = 0;
        while (at + count < text.size() && std::isalpha(static_cast<unsigned char>(text[at + count])))
            ++count;
        return count;
    };
    for (size_t at = 0; at < text.size(); ++at) {
        // In "not a zip archive" the word "not" fails because "a" is too short, and "zip" followed
        // by "archive" gives true.
        const size_t first = letters_at(at);
        if (first >= 3 && at + first < text.size() && text[at + first] == ' ' && letters_at(at + first + 1) >= 3)
            return true;
        // Skips the word just measured; the loop's own step then passes the character after it, so
        // no search begins inside a word.
        at += first;
    }
    return false;
}

// How many times part occurs in text.
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Runs velmora-headless with standard output on /dev/full, or on a pipe whose read end is closed before the
// program starts (no reader races it); standard error to err_path. Gives the exit status.
int run_with_failing_output(const std::vector<std::string>& arguments, bool full_disk, const std::string& err_path)
{
    int pipe_ends[2] = {-1, -1};
    if (!full_disk) {
        if (pipe(pipe_ends) != 0)
            throw std::runtime_error("pipe");
        // Closed before the fork, so that neither process holds a read end and the first write
        // already fails.
        close(pipe_ends[0]);
    }
    const pid_t child = fork();
    if (child == 0) {
        // Each write to /dev/full fails as on a disk with no space left.
        const int out = full_disk ? open("/dev/full", O_WRONLY) : pipe_ends[1];
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        // Changed in the child only, after the fork, so the environment of the test process stays
        // as it was for the later tests.
        setenv("LANG", "C.UTF-8", 1);
        unsetenv("LANGUAGE");
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        exec_program(VELMORA_HEADLESS, arguments);
    }
    if (!full_disk)
        close(pipe_ends[1]);
    int status = 0;
    waitpid(child, &status, 0);
    // A program killed by a signal, such as SIGPIPE from the closed pipe, gives -1 and so differs
    // from any status it could exit with.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class headless_test : public velmora::testing::temp_folder_test
{
};

std::vector<std::string> run_texts(const std::string& file)
{
    return testing::run_texts(pptx::load_presentation(file));
}

// The whole way of one file: two runs, each annotated on its own, and a name whose blank, "=" and
// inner dot must survive. The last five characters, ".pptx", are cut off, and "_", the suffix and
// ".pptx" are put on.
TEST_F(headless_test, translates_a_deck_and_reports_success)
{
    fake_process service;
    testing::write_deck(path("演示 a=b.v2.pptx"),
                        {slide_xml(text_box("<a:p>" + run_xml("Hello") + run_xml("world") + "</a:p>"))});
    auto result = run_headless(
        {"--source", "英语", "--target", "法语", "--service", service.url(), path("演示 a=b.v2.pptx")}, folder);
    EXPECT_EQ(result.status, 0) << result.err;
    // Compared in full, so a stray line on standard output fails the test. Each "\r" returns to
    // the start of the line, so the next figure is written over the one before; the only frame
    // takes the figure straight to 100.0%.
    EXPECT_EQ(result.out, "翻译进度:" + std::string(19, ' ') +
                              "\r翻译进度:100.0%\r翻译进度:100.0%\n翻译完成\n"
                              "成功!: 翻译完毕,文件已保存至源文件目录\ncopy written: " +
                              path("演示 a=b.v2_已翻译-译.pptx") + "\n");
    // The fake service answers with the text it was sent plus "-译", which makes each annotation
    // predictable: "Hello" gives "Hello(Hello-译)".
    EXPECT_EQ(run_texts(path("演示 a=b.v2_已翻译-译.pptx")),
              (std::vector<std::string>{"Hello(Hello-译)", "world(world-译)"}));
}

TEST_F(headless_test, fits_frames_with_the_text_engine_beside_it_and_without_it_leaves_them_bare)
{
    fake_process service;
    write_growing_label(path("fit.pptx"));
    fs::copy_file(path("fit.pptx"), path("again.pptx"));
    // The engine's thread serves every file of the run, and the program ends when the last is saved.
    auto result = run_headless({"--service", service.url(), path("fit.pptx"), path("again.pptx")}, folder);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    for (const char* copy : {"fit_已翻译-译.pptx", "again_已翻译-译.pptx"})
        EXPECT_NE(testing::read_zip(path(copy))["ppt/slides/slide1.xml"].find("<a:normAutofit fontScale="),
                  std::string::npos)
            << copy;

    // The same program in a folder without its text engine module: refused before any request, with no copy.
    fs::remove(path("fit_已翻译-译.pptx"));
    fs::create_directory(path("alone"));
    fs::copy_file(VELMORA_HEADLESS, path("alone/velmora-headless"));
    auto alone = run_program(path("alone/velmora-headless"), {"--service", service.url(), path("fit.pptx")}, folder);
    EXPECT_EQ(alone.status, 1) << alone.err;
    EXPECT_NE(alone.err.find("cannot load the text engine"), std::string::npos) << alone.err;
    EXPECT_NE(alone.err.find("reinstall Velmora"), std::string::npos) << alone.err;
    // The first line break is also the last character, so the message is one whole line.
    EXPECT_EQ(alone.err.find('\n'), alone.err.size() - 1) << "one line: " << alone.err;
    EXPECT_FALSE(fs::exists(path("fit_已翻译-译.pptx")));

    // A warning made fatal by the environment never ends a job halfway.
    auto fatal = run_headless({"--service", service.url(), path("fit.pptx")}, folder, "C.UTF-8",
                              "-u XDG_RUNTIME_DIR QT_FATAL_WARNINGS=1 QT_FATAL_CRITICALS=1");
    // Without XDG_RUNTIME_DIR Qt has something to warn about, and with QT_FATAL_WARNINGS set its
    // usual answer to a warning is to abort the program. Status 0 and a fitted copy show that the
    // job went to its end.
    EXPECT_EQ(fatal.status, 0) << fatal.err;
    EXPECT_NE(testing::read_zip(path("fit_已翻译-译.pptx"))["ppt/slides/slide1.xml"].find("<a:normAutofit fontScale="),
              std::string::npos);
}

// The terminal columns a line takes: a CJK character or a full-width mark counts two.
size_t columns(const std::string& line)
{
    size_t count = 0;
    for (size_t at = 0; at < line.size(); ++at) {
        const auto byte = static_cast<unsigned char>(line[at]);
        // Continuation bytes, 10xxxxxx, belong to a character already counted at its first byte. A
        // first byte of 0xE0 or more counts two, a lower one counts one: "a法" is four bytes and
        // three columns.
        if ((byte & 0xC0) == 0x80)
            continue;
        count += byte >= 0xE0 ? 2 : 1; // three-byte sequences here are all CJK or full-width
    }
    return count;
}

// One row for each command line, with the status and a part of the text it must give. Status 0
// means done, 1 that a file or the service failed, 2 that the command line was refused; 3, saved
// with texts left untranslated, has no row here.
TEST_F(headless_test, speaks_like_a_command_line_tool)
{
    // The service writes its requests here, so a file that has not grown shows that a command line
    // was refused before any request.
    const std::string log = path("requests.log");
    fake_process service({"--log", log});
    testing::write_deck(path("talk.pptx"), {slide_xml(text_box("<a:p>" + run_xml("one") + "</a:p>"))});
    std::ofstream(path("notes.txt")) << "plain text";
    const std::string talk = path("talk.pptx");
    const std::string copy = path("talk_已翻译-译.pptx");
    const std::string address = service.url();
    struct case_row
    {
        std::vector<std::string> arguments;
        int status;
        std::string expected; // in the output (0, 3) or the errors (1, 2)
    };
    const std::vector<case_row> rows = {
        {{"--help"}, 0, "Example: velmora-headless --target french talk.pptx\n"},
        {{"-h"}, 0, "usage: velmora-headless [OPTION]... FILE...\n"},
        {{"--version"}, 0, "velmora-headless "},
        {{"-V"}, 0, "velmora-headless "},
        {{"--languages"}, 0, "法语\tfr\n"},
        {{"--target=法语", "--service=" + address, talk}, 0, "copy written: " + copy + "\n"},
        {{"--service", address + "/", talk}, 0, "成功!"}, // the client adds the path after one slash
        {{"--target", "fr", "--service", address, talk}, 0, "成功!"},
        {{"--target", "french", "--service", address, talk}, 0, "成功!"}, // the help's own example
        {{"--target", "French", "--service", address, talk}, 0, "成功!"},
        {{"--target", "繁體中文", "--service", address, talk}, 0, "成功!"}, // as the Traditional help spells it
        {{"--target", "he", "--source", "zh-cn", "--service", address, "--", talk}, 0, "成功!"},
        {{"--service", address.substr(7), talk},
         2,
         "is not a web address: give the service as http://HOST:PORT or https://HOST"},
        {{"--service", "http://127.0.0.1:99999", talk}, 2, "\"http://127.0.0.1:99999\" has no valid port"},
        {{"--service", "http://127.0.0.1:0", talk}, 2, "has no valid port"},
        {{"--service", "http://127.0.0.1:80\r\nX: y", talk}, 2, "holds a blank or a control character"},
        {{"--service", "http://a b", talk}, 2, "holds a blank or a control character"},
        {{"--service", "http://127.0.0.1:8/?q=1", talk}, 2, "has a query or a fragment"},
        {{"--service", "https://:443", talk}, 2, "names no host"},
        {{"--target", "frnch", talk}, 2, "unknown target language \"frnch\"; did you mean \"法语\"?\n"},
        {{"--target", "Hebrw", talk}, 2, "did you mean \"hebrew\"?"},
        {{"--target", "\xff", talk}, 2, "unknown target language \"\\xff\"; velmora-headless --languages"},
        {{"--source", "自动检测 ", talk}, 2, "unknown source language"},
        {{"--target", "自动检测", talk}, 2, "unknown target language"},
        {{"--target", "qqqqqqq", talk}, 2, "; velmora-headless --languages lists the names"},
        {{"-x", talk}, 2, "velmora-headless: unknown option -x\n"},
        {{"--verbose", talk}, 2, "unknown option --verbose\n"},
        {{"--tagret", "fr", talk}, 2, "unknown option --tagret; did you mean --target?\n"},
        {{"--help", "--bogus"}, 2, "unknown option --bogus"},
        {{"--bogus", "--help"}, 2, "unknown option --bogus"},
        {{"--languages", "extra"}, 2, "--languages is used alone: extra is one word too many\n"},
        {{talk, "--version"}, 2, "--version is used alone"},
        {{"--help", "-V"}, 2, "--help is used alone: -V is one word too many"},
        {{"--help=all"}, 2, "--help takes no value\n"},
        {{"-"}, 2, "\"-\": a presentation is read from a file: give its path"},
        {{"--output-dir", path("no-such-folder"), talk}, 2, "is not a folder"},
        {{}, 2, "no file given"},
        {{"--service"}, 2, "--service needs a value"},
        {{"--service", address, path("missing.pptx")},
         1,
         "cannot open \"" + path("missing.pptx") + "\": the file does"},
        // A plain-HTTP service given as https:// (5 s: the connection's time-out).
        {{"--service", "https" + address.substr(4), talk},
         1,
         "the secure connection (TLS handshake) got no answer in time"},
        {{"--service", address, path("notes.txt")},
         1,
         "\"" + path("notes.txt") + "\" is not a presentation: it is neither a .pptx package nor a PowerPoint"},
    };
    for (const auto& row : rows) {
        // Removed first, so that a copy found afterwards was written by this row.
        fs::remove(copy);
        const size_t requests_before = testing::read_file(log).size();
        const auto result = run_headless(row.arguments, folder);
        std::string line;
        for (const auto& argument : row.arguments)
            line += argument + " ";
        EXPECT_EQ(result.status, row.status) << line << result.err;
        EXPECT_NE((row.status == 0 ? result.out : result.err).find(row.expected), std::string::npos)
            << line << "\n"
            << result.out << result.err;
        if (row.status == 0 && std::find(row.arguments.begin(), row.arguments.end(), talk) != row.arguments.end()) {
            EXPECT_EQ(run_texts(copy), std::vector<std::string>{"one(one-译)"}) << line;
        }
        // A refused row must leave no trace: no request in the log and no copy beside the input.
        if (row.status == 1 || row.status == 2) {
            EXPECT_EQ(testing::read_file(log).size(), requests_before) << line << ": a request for a refused line";
            EXPECT_FALSE(fs::exists(copy)) << line;
        }
        if (row.status == 2) {
            // Exactly two lines, the message and the pointer to --help, also for the address that
            // holds a line break, which may therefore not be echoed as it stands.
            EXPECT_EQ(occurrences(result.err, "\n"), 2u) << line << result.err;
            EXPECT_NE(result.err.find("\nTry \"velmora-headless --help\" for more information.\n"), std::string::npos)
                << line << result.err;
        }
    }
}

TEST_F(headless_test, the_help_fits_80_columns_in_every_language_it_speaks)
{
    for (const char* language : {"C.UTF-8", "zh_CN.UTF-8", "zh_TW.UTF-8", "zh_HK.UTF-8"}) {
        const auto result = run_headless({"--help"}, folder, language);
        EXPECT_EQ(result.status, 0) << language;
        // Guards the width check below, which an empty output would pass without a single line
        // being measured.
        EXPECT_GT(occurrences(result.out, "\n"), 10u) << language;
        std::istringstream lines(result.out);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(columns(line), 80u) << language << ": " << line;
        if (std::string(language) != "C.UTF-8") {
            EXPECT_EQ(result.out.find("usage:"), std::string::npos) << language << ": the help is translated";
            EXPECT_TRUE(result.out.find("繁体中文") != std::string::npos ||
                        result.out.find("繁體中文") != std::string::npos)
                << language;
        }
    }
}

// A copy goes where --output-dir says; the intermediate copy of a .ppt never stays, even when the output closes.
TEST_F(headless_test, copies_go_to_the_output_folder_and_a_closed_output_fails_the_status_not_the_job)
{
    fake_process service;
    testing::write_deck(path("talk.pptx"), {slide_xml(text_box("<a:p>" + run_xml("one") + "</a:p>"))});
    fs::create_directory(path("out"));
    auto result = run_headless({"--service", service.url(), "--output-dir", path("out"), path("talk.pptx")}, folder);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(run_texts(path("out/talk_已翻译-译.pptx")), std::vector<std::string>{"one(one-译)"});
    EXPECT_FALSE(fs::exists(path("talk_已翻译-译.pptx")));
    EXPECT_NE(result.out.find(
                  "成功!: 翻译完毕,文件已保存至源文件目录\ncopy written: " + path("out/talk_已翻译-译.pptx") + "\n"),
              std::string::npos)
        << result.out;

    // A full disk behind standard output, and a pipe whose reader has gone: the copy is whole, the status says so.
    for (const bool full_disk : {true, false}) {
        fs::remove(path("talk_已翻译-译.pptx"));
        const int status =
            run_with_failing_output({"--service", service.url(), path("talk.pptx")}, full_disk, path("err.txt"));
        // Status 1 rather than -1: the program must outlive the failed write, SIGPIPE included,
        // finish the job and then report the loss in its status.
        EXPECT_EQ(status, 1) << full_disk;
        EXPECT_NE(testing::read_file(path("err.txt")).find("could not be written to standard output"),
                  std::string::npos)
            << full_disk << testing::read_file(path("err.txt"));
        EXPECT_EQ(run_texts(path("talk_已翻译-译.pptx")), std::vector<std::string>{"one(one-译)"}) << full_disk;
    }
}

// Each locale gets the same two files, one refused and one half translated, so a single run shows
// an error, a warning and the line naming the copy in that language.
TEST_F(headless_test, reports_in_the_users_language)
{
    testing::write_deck(path("talk.pptx"), {slide_xml(text_box("<a:p>" + run_xml("one") + run_xml("two") + "</a:p>"))});
    // The name ends in "x", so the file is read as a package and not sent to the legacy
    // conversion; its contents then make it fail.
    std::ofstream(path("notes.pptx")) << "plain text, not a presentation";
    struct case_row
    {
        std::string language;
        std::string environment; // LANGUAGE and the other variables
        std::string failure;     // for notes.pptx
        std::string warning;     // for talk.pptx
        std::string copy_line;   // the start of the line naming the copy
    };
    const std::string notes = "\"" + path("notes.pptx") + "\"";
    const std::string english_failure = notes + " is not a .pptx presentation: it is not a zip package";
    const std::string english_warning = "warning: 1 text(s) could not be translated and keep their original text (the "
                                        "translation service blocked this network for unusual traffic (HTTP 429); try "
                                        "again later)";
    const std::string chinese_failure = notes + " 不是 .pptx 演示文稿：它不是 zip 包";
    const std::string chinese_warning =
        "警告:1 处文本翻译失败,已保留原文 (翻译服务因异常流量封锁了此网络（HTTP 429）：请稍后再试)";
    // The Taiwan and Hong Kong texts differ in words and not only in characters: 文字 and 網路 here,
    // 文本 and 網絡 in the next one.
    const std::string taiwan_warning =
        "警告:1 處文字翻譯失敗,已保留原文 (翻譯服務因異常流量封鎖了此網路（HTTP 429）：請稍後再試)";
    const std::string hong_kong_warning =
        "警告:1 處文本翻譯失敗,已保留原文 (翻譯服務因異常流量封鎖了此網絡（HTTP 429）：請稍後再試)";
    // The catalogue follows language and region, so Singapore goes with the mainland and Macau
    // with Hong Kong, and a language without a catalogue falls back to English.
    const std::vector<case_row> rows = {
        {"C.UTF-8", "", english_failure, english_warning, "copy written: "},
        {"en_GB.UTF-8", "", english_failure, english_warning, "copy written: "},
        {"zh_CN.UTF-8", "", chinese_failure, chinese_warning, "副本已写入："},
        {"zh_SG.UTF-8", "", chinese_failure, chinese_warning, "副本已写入："},
        // LANGUAGE is read in order: the first language with a catalogue wins; in the C locale it is ignored.
        {"fr_FR.UTF-8", "LANGUAGE=fr:zh", chinese_failure, chinese_warning, "副本已写入："},
        {"zh_CN.UTF-8", "LANGUAGE=de:en:zh", english_failure, english_warning, "copy written: "},
        {"C.UTF-8", "LANGUAGE=zh_CN", english_failure, english_warning, "copy written: "},
        {"fr_FR.UTF-8", "LC_ALL=C LANGUAGE=zh_CN", english_failure, english_warning, "copy written: "},
        {"zha_CN.UTF-8", "", english_failure, english_warning, "copy written: "}, // Zhuang, not Chinese
        // Traditional Chinese: Taiwan's forms and phrases, Hong Kong's.
        {"zh_TW.UTF-8", "", notes + " 不是 .pptx 簡報：它不是 zip 包", taiwan_warning, "副本已寫入："},
        {"en_US.UTF-8", "LANGUAGE=zh_Hant_TW", notes + " 不是 .pptx 簡報：它不是 zip 包", taiwan_warning,
         "副本已寫入："},
        {"zh_HK.UTF-8", "", notes + " 不是 .pptx 演示文稿：它不是 zip 包", hong_kong_warning, "副本已寫入："},
        {"zh_MO.UTF-8", "", notes + " 不是 .pptx 演示文稿：它不是 zip 包", hong_kong_warning, "副本已寫入："},
    };
    // Each row needs a fresh service, since --fail-after counts requests from the service's start:
    // the name and "one" are answered, "two" is not, hence 1 text in each warning.
    for (const auto& row : rows) {
        // talk.pptx's name and one run (notes.pptx is refused before any request); the block page after.
        fake_process service({"--fail-after", "2"});
        fs::remove(path("talk_已翻译-译.pptx"));
        // The broken file comes first: its error must not keep the second file from being
        // translated.
        const auto result = run_headless({"--service", service.url(), path("notes.pptx"), path("talk.pptx")}, folder,
                                         row.language, row.environment);
        EXPECT_EQ(result.err, "velmora-headless: " + path("notes.pptx") + ": " + row.failure + "\n")
            << row.language << " " << row.environment;
        // The progress and completion lines are Chinese in every locale; only the warning and the
        // line naming the copy change with the row. The title tells of untranslated texts in place
        // of "成功!".
        const std::string job_lines = "翻译进度:" + std::string(19, ' ') +
                                      "\r翻译进度:100.0%\r翻译进度:100.0%\n翻译完成\n" + row.warning +
                                      "\n部分未翻译: 翻译完毕,文件已保存至源文件目录\n";
        EXPECT_EQ(result.out.substr(0, job_lines.size()), job_lines) << row.language << " " << row.environment;
        EXPECT_EQ(result.out.substr(job_lines.size()), row.copy_line + path("talk_已翻译-译.pptx") + "\n")
            << row.language << " " << row.environment;
    }
}

TEST_F(headless_test, failures_of_the_network_and_of_the_file_are_told_in_the_users_words)
{
    testing::write_deck(path("talk.pptx"), {slide_xml(text_box("<a:p>" + run_xml("x") + "</a:p>"))});
    const std::string whole = testing::read_file(path("talk.pptx"));
    // A zip keeps its directory of entries at the end, so the first half of the file still starts
    // like a package but cannot be opened as one.
    std::ofstream(path("half.pptx"), std::ios::binary) << whole.substr(0, whole.size() / 2);
    std::vector<std::pair<std::string, std::string>> untyped;
    // Rebuilds the deck without one part: a well-formed zip that lacks what every package must
    // have, to tell this failure from a damaged archive.
    for (const auto& [name, bytes] : testing::read_zip(path("talk.pptx")))
        if (name != "[Content_Types].xml")
            untyped.emplace_back(name, bytes);
    testing::write_zip(path("untyped.pptx"), untyped);
    struct case_row
    {
        std::string name;
        std::vector<std::string> arguments;
        std::string english; // what the line says, in part, under an English locale
    };
    fake_process service;
    // The first two rows never reach the fake service. Port 9 is expected to have no listener, and
    // the top-level domain .invalid is reserved, so the name cannot resolve.
    const std::vector<case_row> rows = {
        {"refused port", {"--service", "http://127.0.0.1:9", path("talk.pptx")}, "the connection was refused"},
        {"unknown host", {"--service", "http://no-such-host.invalid", path("talk.pptx")}, "could not reach"},
        {"truncated zip", {"--service", service.url(), path("half.pptx")}, "is damaged"},
        {"no [Content_Types].xml",
         {"--service", service.url(), path("untyped.pptx")},
         "is damaged: it has no [Content_Types].xml"},
    };
    // libcurl's and libzip's words come in phrases: two English words in a row, once the file's path is gone.
    for (const auto& row : rows) {
        const auto english = run_headless(row.arguments, folder, "en_US.UTF-8");
        EXPECT_EQ(english.status, 1) << row.name;
        EXPECT_NE(english.err.find(row.english), std::string::npos) << row.name << ": " << english.err;
        for (const char* library_words : {"Couldn't", "Could not resolve", "Failed to connect", "Not a zip archive",
                                          "Premature end", "Zip archive inconsistent"})
            EXPECT_EQ(english.err.find(library_words), std::string::npos) << row.name << ": " << english.err;
        auto chinese = run_headless(row.arguments, folder, "zh_CN.UTF-8");
        EXPECT_EQ(chinese.status, 1) << row.name;
        std::string said = chinese.err;
        // The paths and addresses hold English words of their own, so each argument is cut out
        // before the search for phrases. No argument may be empty: find would go on giving
        // position 0 and the loop would not end.
        for (const std::string& argument : row.arguments)
            for (size_t at = said.find(argument); at != std::string::npos; at = said.find(argument))
                said.erase(at, argument.size());
        EXPECT_FALSE(has_english_phrase(said)) << row.name << ": " << chinese.err;
        EXPECT_EQ(occurrences(chinese.err, "\n"), 1u) << row.name << ": " << chinese.err;
    }
}

// The service answers the file's name and four runs, then goes away for good: refuses every connection, or
// accepts them and never answers. The job gives up on it within about a minute of silence (its time-outs on top)
// and saves the copy with the rest of the runs as they were.
TEST_F(headless_test, a_service_that_goes_away_for_good_ends_the_job_in_minutes_not_hours)
{
    struct case_row
    {
        std::string mode;
        std::chrono::seconds bound;
        std::string cause;
        size_t pauses; // a service silent for the whole patience by its second text is given up without one
    };
    // A refused connection fails at once, so two texts fail in a row, requests pause once and the
    // silence is waited out in that pause. A silent service uses up the time inside the requests
    // themselves, so it has no pause, and its bound is longer.
    const std::vector<case_row> rows = {{"refuse", std::chrono::seconds(90), "the connection was refused", 1},
                                        {"silent", std::chrono::seconds(180), "no answer in time", 0}};
    std::string paragraph = "<a:p>";
    // Many more runs than are answered: if each of them waited for its own time-out, the silent
    // row would overrun its bound by far.
    for (int i = 0; i < 200; ++i)
        paragraph += run_xml("r" + std::to_string(i));
    paragraph += "</a:p>";
    // Both rows at once: each waits out the service's silence.
    std::vector<std::future<std::pair<run_result, std::chrono::steady_clock::duration>>> runs;
    for (const auto& row : rows) {
        // Each row has its own folder: the two runs go on at once, and run_program writes its .out
        // and .err there under fixed names.
        const std::string sub = path(row.mode);
        fs::create_directory(sub);
        testing::write_deck(sub + "/talk.pptx", {slide_xml(text_box(paragraph))});
        // sub and the mode are copied into the task, since sub goes out of scope while the task
        // still runs.
        runs.push_back(std::async(std::launch::async, [sub, mode = row.mode] {
            fake_process service({"--fail-after", "5", "--fail-mode", mode});
            const auto started = std::chrono::steady_clock::now();
            auto result = run_headless({"--service", service.url(), sub + "/talk.pptx"}, sub);
            return std::make_pair(result, std::chrono::steady_clock::now() - started);
        }));
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto [result, took] = runs[i].get();
        const auto& row = rows[i];
        EXPECT_EQ(result.status, 3) << row.mode << ": " << result.err;
        EXPECT_LT(took, row.bound) << row.mode;
        EXPECT_EQ(occurrences(result.out, "requests to the translation service pause"), row.pauses)
            << row.mode << result.out;
        if (row.mode == "silent") {
            EXPECT_GE(occurrences(result.out, "the translation service has not answered for 10 s; still waiting\n"), 1u)
                << result.out;
            EXPECT_LT(result.out.find("still waiting"), result.out.find("the remaining texts keep")) << result.out;
        } else {
            EXPECT_EQ(result.out.find("still waiting"), std::string::npos) << result.out;
        }
        EXPECT_EQ(occurrences(result.out, "the remaining texts keep their original without a request"), 1u)
            << row.mode << result.out;
        // Five requests are answered: the file's name and r0 to r3. That leaves 200 - 4 = 196 runs
        // with their text.
        EXPECT_NE(result.out.find("warning: 196 text(s) could not be translated and keep their original text (could "
                                  "not reach the translation service: " +
                                  row.cause),
                  std::string::npos)
            << row.mode << result.out;
        const auto texts = run_texts(path(row.mode + "/talk_已翻译-译.pptx"));
        ASSERT_EQ(texts.size(), 200u);
        // r3 is the last run answered and r4 the first that is not; r199 shows that the runs after
        // the giving up were still saved.
        EXPECT_EQ(texts[3], "r3(r3-译)") << row.mode;
        EXPECT_EQ(texts[4], "r4") << row.mode;
        EXPECT_EQ(texts[199], "r199") << row.mode;
    }
}

// Qt is told to draw nowhere whatever the environment says: a batch job never needs a display, and Qt never ends
// the program. Without a font the frames are not fitted, and one line says why.
TEST_F(headless_test, any_display_environment_leaves_the_job_whole_and_no_font_is_said_once)
{
    fake_process service;
    write_growing_label(path("fit.pptx"));
    // A valid configuration that names no font folder, so fontconfig finds no font.
    std::ofstream(path("empty-fonts.conf")) << "<?xml version=\"1.0\"?><fontconfig></fontconfig>\n";
    struct case_row
    {
        std::string environment;
        bool fitted;
    };
    // xcb and wayland would need the display that their rows take away, and bogus names no
    // platform at all; the frames must come out fitted in spite of each.
    const std::vector<case_row> rows = {
        {"-u DISPLAY QT_QPA_PLATFORM=xcb", true},
        {"QT_QPA_PLATFORM=bogus", true},
        {"-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=wayland", true},
        {"QT_QPA_PLATFORM=", true},
        {"-u QT_QPA_PLATFORM DISPLAY=:99", true},
        {"QT_QPA_PLATFORM=minimal", true},
        {"FONTCONFIG_FILE=" + path("no-such-fonts.conf"), true}, // fontconfig's defaults, and its line kept off
        {"FONTCONFIG_FILE=" + path("empty-fonts.conf"), false},
    };
    for (const auto& row : rows) {
        fs::remove(path("fit_已翻译-译.pptx"));
        const auto result =
            run_headless({"--service", service.url(), path("fit.pptx")}, folder, "en_US.UTF-8", row.environment);
        EXPECT_EQ(result.status, 0) << row.environment << ": " << result.err;
        const std::string slide = testing::read_zip(path("fit_已翻译-译.pptx"))["ppt/slides/slide1.xml"];
        if (row.fitted) {
            EXPECT_EQ(result.err, "") << row.environment;
            EXPECT_NE(slide.find("<a:normAutofit fontScale="), std::string::npos) << row.environment;
        } else {
            // Equality, not a search: the line may come only once, with nothing of fontconfig's or
            // Qt's beside it.
            EXPECT_EQ(result.err, "velmora-headless: no usable font was found: the text of each frame is not fitted "
                                  "to its shape (install a font, or check FONTCONFIG_FILE)\n")
                << row.environment;
            EXPECT_NE(slide.find("<a:normAutofit/>"), std::string::npos) << row.environment;
        }
    }
}

#ifdef VELMORA_WINDOW_PROGRAM
// C.UTF-8 makes the command-line program speak English, yet here the message must be Chinese.
// Without a display the program has to end by itself with status 1; one that went on running would
// keep the test waiting.
TEST_F(headless_test, the_window_program_reports_in_chinese_whatever_the_locale)
{
    // An empty DISPLAY names no display either.
    for (const char* environment :
         {"-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM", "DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM="}) {
        const auto result = run_program(VELMORA_WINDOW_PROGRAM, {}, folder, "C.UTF-8", environment);
        EXPECT_EQ(result.status, 1) << environment;
        EXPECT_EQ(result.err, "velmora: 没有可用的图形显示（未设置 DISPLAY）：请在桌面会话中启动\n") << environment;
    }
}
#endif

TEST_F(headless_test, a_service_down_from_the_start_loads_and_writes_nothing)
{
    testing::write_deck(path("talk.pptx"), {slide_xml(text_box("<a:p>" + run_xml("x") + "</a:p>"))});
    auto result = run_headless({"--service", "http://127.0.0.1:9", path("talk.pptx")}, folder);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("could not reach the translation service"), std::string::npos) << result.err;
    // One entry is left, talk.pptx itself, as run_program has already removed the files it caught
    // the output in.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(headless_test, a_service_failing_midway_still_saves_and_warns)
{
    // The suffix and two runs, then the block page twice, then answers again.
    fake_process service({"--fail-after", "3", "--fail-count", "2"});
    std::string paragraph = "<a:p>";
    for (int i = 0; i < 4; ++i)
        paragraph += run_xml("r" + std::to_string(i));
    testing::write_deck(path("talk.pptx"), {slide_xml(text_box(paragraph + "</a:p>"))});
    auto result = run_headless({"--service", service.url(), path("talk.pptx")}, folder);
    EXPECT_EQ(result.status, 3) << "saved, with runs left untranslated: " << result.err;
    const std::string reason = "the translation service blocked this network for unusual traffic (HTTP 429); try "
                               "again later";
    // r2 may be the text's own fault; r3 failing too is the service's: requests pause, and r3 waits for the probe.
    EXPECT_NE(result.out.find("requests to the translation service pause: two texts in a row failed (" + reason +
                              "); it is tried again in 5 s\nthe translation service answers again: requests resume\n"),
              std::string::npos)
        << result.out;
    // Request 4 fails for r2 and request 5 for r3. After the pause the service answers again and
    // r3 is translated after all, so the warning counts only r2.
    const std::string warning =
        "warning: 1 text(s) could not be translated and keep their original text (" + reason + ")";
    EXPECT_NE(result.out.find("翻译完成\n" + warning + "\n部分未翻译: 翻译完毕,文件已保存至源文件目录\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(occurrences(result.out, warning), 1u) << "the warning once on the console";
    EXPECT_EQ(result.out.find("成功!"), std::string::npos) << "never success alone";
    EXPECT_EQ(run_texts(path("talk_已翻译-译.pptx")),
              (std::vector<std::string>{"r0(r0-译)", "r1(r1-译)", "r2", "r3(r3-译)"}));
}

TEST_F(headless_test, an_unwritable_output_fails_before_any_run_is_sent_without_a_partial_file)
{
    fake_process service;
    testing::write_deck(path("talk.pptx"), {slide_xml(text_box("<a:p>" + run_xml("x") + "</a:p>"))});
    fs::create_directory(path("talk_已翻译-译.pptx")); // something that cannot be replaced stands in the way
    auto result = run_headless({"--service", service.url(), path("talk.pptx")}, folder);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out.find("翻译进度"), std::string::npos) << "the job ends before the walk";
    EXPECT_EQ(result.out.find("成功!"), std::string::npos);
    EXPECT_NE(result.err.find("save: cannot write"), std::string::npos) << result.err;
    // The deck and the directory in the copy's way: no temporary or partial file may be left
    // beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

TEST_F(headless_test, every_corpus_presentation_gets_exactly_one_annotation_per_visited_run)
{
    const std::string corpus = testing::corpus_folder();
    if (corpus.empty())
        GTEST_SKIP() << "the shared corpus (../shared/corpus beside the source tree) is absent";
    fake_process service;
    for (const auto& entry : fs::directory_iterator(corpus + "/pptx")) {
        std::string name = entry.path().filename().string();
        if (name.back() != 'x')
            continue; // the .pptm goes to the conversion; the legacy tests cover it
        SCOPED_TRACE(name);
        fs::copy_file(entry.path(), path(name));
        auto result = run_headless({"--service", service.url(), path(name)}, folder);
        ASSERT_EQ(result.status, 0) << result.err;
        // Cuts the five characters of ".pptx": "talk.pptx" has nine, which leaves "talk".
        const std::string copy = path(name.substr(0, name.size() - 5) + "_已翻译-译.pptx");
        auto before = run_texts(path(name));
        auto after = run_texts(copy);
        ASSERT_EQ(after.size(), before.size());
        // An empty run is annotated too, with nothing between the brackets: "" becomes "()", while
        // "a" becomes "a(a-译)".
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(after[i], before[i] + "(" + (before[i].empty() ? "" : before[i] + "-译") + ")");
        const auto stored_before = testing::stored_entries(path(name));
        const auto stored_after = testing::stored_entries(copy);
        for (const auto& [part, stored] : stored_after) {
            // rfind with position 0 tests for a prefix. The slides hold the annotated runs, and
            // the content types and relationship parts are allowed to differ; any other part of
            // the copy has to be in the input with the same stored form.
            if (part.rfind("ppt/slides/slide", 0) == 0 || part == "[Content_Types].xml" ||
                part.find("_rels/") != std::string::npos)
                continue;
            EXPECT_TRUE(stored_before.count(part) && stored_before.at(part) == stored) << part;
        }
        fs::remove(path(name));
        fs::remove(copy);
    }
}

TEST_F(headless_test, legacy_presentations_convert_through_libreoffice_and_leave_no_copy_behind)
{
    const std::string corpus = testing::corpus_folder();
    if (corpus.empty())
        GTEST_SKIP() << "the shared corpus (../shared/corpus beside the source tree) is absent";
    if (std::system("command -v soffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: bash scripts/setup.sh --with-tests installs it";
    fake_process service;
    for (const auto& entry : fs::directory_iterator(corpus + "/legacy")) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        fs::copy_file(entry.path(), path(name));
        auto result = run_headless({"--service", service.url(), path(name)}, folder);
        // Cuts ".ppt". The job appends "x" to the legacy path and then drops five characters,
        // which comes to the same: "talk.ppt", "talk.pptx", "talk".
        const std::string stem = name.substr(0, name.size() - 4);
        // This deck is expected not to convert, so the job has to fail with its own message, and
        // no "Warning:" line may show through.
        if (name == "poi-Password_Protected-hello.ppt") {
            EXPECT_EQ(result.status, 1);
            EXPECT_NE(result.err.find("LibreOffice could not convert it"), std::string::npos) << result.err;
            EXPECT_EQ(result.err.find("Warning:"), std::string::npos) << result.err;
        } else {
            EXPECT_EQ(result.status, 0) << result.err;
            // Only checks that the copy loads: its texts depend on what LibreOffice makes of the
            // old format.
            EXPECT_NO_THROW(run_texts(path(stem + "_已翻译-译.pptx")));
        }
        // Byte for byte as in the corpus: the conversion may read the legacy file but has to write
        // elsewhere.
        EXPECT_EQ(testing::read_file(path(name)), testing::read_file(entry.path().string())) << "never written";
        // A name starting with a dot marks an intermediate copy; run_program's own .out and .err
        // are gone by now.
        for (const auto& left : fs::directory_iterator(folder))
            EXPECT_NE(left.path().filename().string()[0], '.') << "an intermediate copy was left: " << left.path();
        fs::remove(path(name));
        fs::remove(path(stem + "_已翻译-译.pptx"));
    }
}

} // namespace
} // namespace velmora
