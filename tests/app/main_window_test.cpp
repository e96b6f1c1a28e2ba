#include "deck_builder.hpp"
#include "job_test_support.hpp"
#include "main_window.hpp"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;

TEST(main_screen_position, centres_across_and_truncates_toward_zero)
{
    struct case_row
    {
        int width, height, x, y;
    };
    // The window is 600 by 60, so an 800-wide screen gives x = (800 - 600) / 2 = 100. Vertically
    // it sits above the middle: 600 - 60 leaves 540 spare pixels and y is 206, not 270. The
    // 499-wide row fixes the rounding: -101 / 2 is -50.5 and must become -50, where rounding down
    // would give -51. The last row is a screen exactly the size of the window, with nothing to
    // spare either way.
    for (const auto& row : std::vector<case_row>{{800, 600, 100, 206},
                                                 {640, 480, 20, 160},
                                                 {499, 600, -50, 206},
                                                 {1920, 1080, 660, 389},
                                                 {600, 60, 0, 0}}) {
        const window_position at = main_screen_position(row.width, row.height);
        EXPECT_EQ(at.x, row.x) << row.width;
        EXPECT_EQ(at.y, row.y) << row.height;
    }
}

// The window with scripted dialogs and a job whose service answers "<text>-T".
class window_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = testing::make_temp_folder("gui");
        state.error_stream = errors;
        state.login_name = [] { return std::string("alice"); };
        state.documents_folder = [] { return std::string("/home/alice/Documents"); };
        // The scripted boxes log before they return, in one shared list, so a test can check the
        // order of boxes as well as their wording.
        state.boxes.information = [this](const std::string& title, const std::string& message) {
            seen.push_back("info " + title + " | " + message);
        };
        state.boxes.ok_cancel = [this](const std::string& title, const std::string& message) {
            seen.push_back("ask " + title + " | " + message);
            return answer_ok;
        };
        state.boxes.open_file = [this](const std::string& title, const std::string& start, const std::string& label,
                                       const std::string& patterns) {
            seen.push_back("open " + title + " | " + start + " | " + label + " | " + patterns);
            return chosen;
        };
        // Runs inside the job, once for each text it sends. The hook is called before the answer
        // is returned, so whatever it does happens while the job is still in progress.
        job.answer = [this](const std::string& text) {
            if (during_request)
                during_request();
            return text + "-T";
        };
        state.job = job.context;
        // Must follow the assignment of the whole job context, which would otherwise replace it.
        // Messages from the job then land in the same list as those from the window.
        state.job.show_info = state.boxes.information;
        window = create_main_screen(state);
        window->show();
    }
    void TearDown() override { fs::remove_all(folder); }

    // Looks a widget up by object name and type together, and gives null if either differs. The
    // names used in the tests must therefore match those the window sets.
    template <typename T> T* widget(const char* name) { return window->findChild<T*>(name); }
    void click(const char* name) { widget<QPushButton>(name)->click(); }

    // "text from>to" for every request the job made.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> lines;
        for (const auto& request : job.requests)
            lines.push_back(request.text + " " + request.source + ">" + request.target);
        return lines;
    }

    std::string folder;
    testing::fake_job job;
    program_state state;
    std::ostringstream errors;
    std::vector<std::string> seen;
    bool answer_ok = true;
    std::string chosen;
    std::function<void()> during_request;
    // Declared last so that it is destroyed first: the window works on the state above, and the
    // callbacks in that state point back into this fixture.
    std::unique_ptr<QWidget> window;
};

TEST_F(window_test, has_the_fixed_always_on_top_window_and_its_seven_widgets)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Velmora   by: Orvantis Brenwick"));
    const QList<QSize> icon_sizes = window->windowIcon().availableSizes();
    EXPECT_TRUE(icon_sizes.contains(QSize(16, 16)) && icon_sizes.contains(QSize(256, 256)))
        << "the program's icon, drawn from 16 to 256 pixels";
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint) << "nothing to maximise";
    EXPECT_TRUE(window->windowFlags() & Qt::MSWindowsFixedSizeDialogHint) << "a frame Windows does not resize";
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
    // Equal minimum and maximum sizes are what stop the layout from resizing the window on any
    // platform; the dialog hint above concerns only the Windows frame.
    EXPECT_EQ(window->minimumSize(), QSize(600, 60));
    EXPECT_EQ(window->maximumSize(), QSize(600, 60));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The expected place is computed from whatever screen the run has, so the check does not
    // depend on one resolution.
    const window_position at = main_screen_position(screen.width(), screen.height());
    EXPECT_EQ(window->pos(), QPoint(at.x, at.y));

    struct case_row
    {
        const char* name;
        QString text;
        QPoint position;
    };
    const std::vector<case_row> rows = {
        {"path_lable", QStringLiteral("未选择待翻译文件"), {20, 35}},
        {"source_lable", QStringLiteral("源语言:"), {160, 0}},
        {"aim_lable", QStringLiteral("目标语言:"), {360, 0}},
        {"select_button", QStringLiteral("选择文件"), {20, 0}},
        {"trans_button", QStringLiteral("翻译"), {80, 0}},
        {"combox_source", QStringLiteral("自动检测"), {210, 0}},
        {"combox_aim", QStringLiteral("简体中文"), {422, 0}},
    };
    std::vector<QWidget*> widgets;
    for (const auto& row : rows) {
        QWidget* w = window->findChild<QWidget*>(row.name);
        // An assertion, not an expectation: it ends the test on a missing widget, so the later
        // loops can use every pointer in the list.
        ASSERT_NE(w, nullptr) << row.name;
        widgets.push_back(w);
        EXPECT_EQ(w->pos(), row.position) << row.name;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* button = qobject_cast<QPushButton*>(w))
            text = button->text();
        else if (auto* box = qobject_cast<QComboBox*>(w))
            text = box->currentText();
        EXPECT_EQ(text, row.text) << row.name;
        // A combo box is left out because its width also holds the arrow and frame, so comparing
        // it with the bare text would prove little.
        if (!qobject_cast<QComboBox*>(w)) {
            EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(text)) << row.name << " shows its whole text";
        }
    }
    // Nothing covers anything, and everything fits inside the window.
    for (size_t i = 0; i < widgets.size(); ++i) {
        // A child's geometry is in its parent's coordinates and the window's rect is in its own,
        // so the two can be compared directly. Starting the inner loop at i + 1 tests each pair
        // once, 21 pairs for seven widgets.
        EXPECT_TRUE(window->rect().contains(widgets[i]->geometry())) << widgets[i]->objectName().toStdString();
        for (size_t j = i + 1; j < widgets.size(); ++j)
            EXPECT_FALSE(widgets[i]->geometry().intersects(widgets[j]->geometry()))
                << widgets[i]->objectName().toStdString() << " overlaps " << widgets[j]->objectName().toStdString();
    }
    auto* source = widget<QComboBox>("combox_source");
    auto* aim = widget<QComboBox>("combox_aim");
    EXPECT_FALSE(source->isEditable());
    EXPECT_FALSE(aim->isEditable());
    EXPECT_EQ(source->count(), 108);
    EXPECT_EQ(aim->count(), 107);
    EXPECT_EQ(aim->itemText(1), QStringLiteral("繁体中文"));
}

TEST_F(window_test, translate_without_a_file_shows_the_no_file_box_and_nothing_else)
{
    click("trans_button");
    // Comparing the whole list, not just its last entry, also proves that no confirmation was
    // asked.
    EXPECT_EQ(seen, std::vector<std::string>{"info 错误 | 请先选择待翻译文件"});
    EXPECT_EQ(job.console.str(), "");
}

TEST_F(window_test, choosing_shows_the_path_and_cancelling_blanks_it)
{
    // No such file is created here: choosing stores and shows the path without needing the file to
    // exist.
    chosen = folder + "/talk.pptx";
    click("select_button");
    EXPECT_EQ(state.file_path, chosen);
    EXPECT_EQ(widget<QLabel>("path_lable")->text().toStdString(), chosen);
    EXPECT_EQ(widget<QLabel>("path_lable")->toolTip().toStdString(), chosen) << "a long path can be read whole";
    // An empty path is how the open dialog reports a cancel. It replaces the earlier choice
    // instead of keeping it, which is why the next press of the translate button asks for a file
    // again.
    chosen.clear();
    click("select_button");
    EXPECT_EQ(state.file_path, "");
    EXPECT_EQ(widget<QLabel>("path_lable")->text(), QString());
    click("trans_button");
    EXPECT_EQ(seen.back(), "info 错误 | 请先选择待翻译文件");
}

TEST_F(window_test, the_dialog_offers_legacy_files_only_when_powerpoint_answered)
{
    click("select_button");
    // Set after the window was built and between two clicks, so the flag has to be read at each
    // click and not once at construction. The scripted dialog returns an empty path both times,
    // but logs its arguments first.
    state.check_pow = true;
    click("select_button");
#ifdef _WIN32
    // On Windows the expected folder is built around the scripted login name; elsewhere it is the
    // scripted documents folder unchanged.
    const std::string start = "C:/Users/alice/Documents";
#else
    const std::string start = "/home/alice/Documents"; // there is no C: drive to open
#endif
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "open 请选择一个PPT文件 | " + start + " | Microsoft PowerPoint 演示文稿 | .pptx",
                        "open 请选择一个PPT文件 | " + start + " | Microsoft PowerPoint 演示文稿 | .ppt .pptx"}));
    EXPECT_EQ(filter_text("Microsoft PowerPoint 演示文稿", ".ppt .pptx"),
              QStringLiteral("Microsoft PowerPoint 演示文稿 (*.ppt *.pptx)"));
}

TEST_F(window_test, a_confirmed_press_runs_the_job_with_the_current_languages)
{
    chosen = folder + "/talk.pptx";
    // One slide with one text box holding a single run, so the deck itself accounts for exactly
    // one request.
    testing::write_deck(chosen, {testing::slide_xml(testing::text_box("<a:p>" + testing::run_xml("Hi") + "</a:p>"))});
    click("select_button");
    // Refusing the confirmation must stop everything before the first request. The question is
    // then the last thing logged.
    answer_ok = false;
    click("trans_button");
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(seen.back(), "ask 提示 | 按下确认以开始翻译\n请注意,翻译进度将显示在命令提示符窗口中");

    answer_ok = true;
    // On a box that is not editable this selects the entry with that text and does nothing if
    // there is none. A misspelt language would show up in the request list below.
    widget<QComboBox>("combox_source")->setCurrentText(QStringLiteral("英语"));
    widget<QComboBox>("combox_aim")->setCurrentText(QStringLiteral("德语"));
    click("trans_button");
    // The first request translates the file name's suffix, from zh-cn whatever the source language
    // is; the second is the slide text. The suffix comes back as "已翻译-T", so talk.pptx is saved as
    // talk_已翻译-T.pptx.
    EXPECT_EQ(requests(), (std::vector<std::string>{"已翻译 zh-cn>de", "Hi en>de"}));
    EXPECT_TRUE(fs::exists(folder + "/talk_已翻译-T.pptx"));
    EXPECT_EQ(seen.back(), "info 成功! | 翻译完毕,文件已保存至源文件目录");
    click("trans_button");
    EXPECT_EQ(requests().size(), 4u) << "a second confirmed press runs the job again";
    EXPECT_EQ(errors.str(), "");
}

TEST_F(window_test, a_failing_job_is_reported_once_and_the_window_goes_on)
{
    chosen = folder + "/gone.pptx";
    click("select_button");
    click("trans_button");
    // The path is never written to disk, so opening it fails after the user has confirmed. The
    // error goes to the error stream only, and the last box logged is still the question.
    EXPECT_EQ(errors.str(), "translation failed: cannot open \"" + chosen + "\": the file does not exist\n");
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(seen.back().rfind("ask ", 0), 0u) << "no box reports the failure";
    EXPECT_EQ(widget<QLabel>("path_lable")->text().toStdString(), chosen);
    chosen.clear();
    click("select_button");
    EXPECT_EQ(state.file_path, "") << "the window takes the next click";
}

TEST_F(window_test, clicks_made_while_a_job_runs_are_dropped)
{
    chosen = folder + "/talk.pptx";
    testing::write_deck(chosen, {testing::slide_xml(testing::text_box("<a:p>" + testing::run_xml("Hi") + "</a:p>"))});
    click("select_button");
    during_request = [this] {
        during_request = nullptr;
        click("trans_button");
        click("select_button");
    };
    // The hook presses both buttons from inside the first request, nested in this very click. One
    // job makes two requests, the suffix and "Hi", so a second job would raise the count above 2.
    // The single "open" entry is the click made before the job.
    click("trans_button");
    EXPECT_EQ(requests().size(), 2u);
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const std::string& s) { return s.rfind("open", 0) == 0; }), 1);
}

constexpr int give_up_ms = 5000;

// Answers the next modal window from inside its event loop and records what it showed. Gives up after a few
// seconds, so that a window that never opens, or stays open after the answer, fails the test instead of hanging it.
void answer_modal(const std::function<void(QWidget*)>& act, int waited_ms = 0)
{
    // The caller queues this and then opens a box that blocks; the timer fires in the box's own
    // event loop. If no modal window is up yet, it tries again every 10 ms, adding 10 to the time
    // waited until that reaches 5000. Each call answers one window only.
    QTimer::singleShot(10, [act, waited_ms] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            if (waited_ms >= give_up_ms)
                ADD_FAILURE() << "no modal window opened within " << give_up_ms << " ms";
            else
                answer_modal(act, waited_ms + 10);
            return;
        }
        act(modal);
        // The pointer turns null once the dialog is destroyed, which normally happens long before
        // the timer below fires, perhaps during a later test. A null or hidden dialog means it
        // closed as expected and nothing is done.
        QPointer<QDialog> answered(qobject_cast<QDialog*>(modal));
        QTimer::singleShot(give_up_ms, [answered] {
            if (QDialog* dialog = answered.data(); dialog != nullptr && !dialog->isHidden()) {
                ADD_FAILURE() << "the modal window " << dialog->windowTitle().toStdString()
                              << " did not close when answered";
                // Ends the dialog's event loop, so the blocked call returns and the test goes on
                // to its checks after the recorded failure.
                dialog->done(QDialog::Rejected);
            }
        });
    });
}

TEST(qt_dialogs, the_real_boxes_show_only_their_title_and_message)
{
    QWidget owner;
    dialogs boxes = qt_dialogs(&owner);
    QString title, text;
    auto press = [&](QMessageBox::StandardButton which) {
        // The button is captured by value because this runs after press has returned; title and
        // text are the test's own variables, which outlive the blocking call. A failed assertion
        // in here leaves only this callback, not the test.
        answer_modal([&, which](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            box->button(which)->click();
        });
    };
    press(QMessageBox::Ok);
    boxes.information("成功!", "翻译完毕,文件已保存至源文件目录");
    EXPECT_EQ(title, QStringLiteral("成功!"));
    EXPECT_EQ(text, QStringLiteral("翻译完毕,文件已保存至源文件目录"));

    press(QMessageBox::Ok);
    EXPECT_TRUE(boxes.ok_cancel("提示", "a\nb"));
    EXPECT_EQ(text, QStringLiteral("a\nb"));
    press(QMessageBox::Cancel);
    EXPECT_FALSE(boxes.ok_cancel("提示", "a\nb"));
}

TEST(qt_dialogs, boxes_belong_to_the_window_stay_on_top_and_speak_chinese)
{
    QWidget owner;
    dialogs boxes = qt_dialogs(&owner);
    QStringList buttons;
    QWidget* parent = nullptr;
    bool on_top = false;
    answer_modal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        parent = box->parentWidget();
        on_top = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        buttons = {box->button(QMessageBox::Ok)->text(), box->button(QMessageBox::Cancel)->text()};
        box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_FALSE(boxes.ok_cancel("提示", "按下确认以开始翻译\n请注意,翻译进度将显示在命令提示符窗口中"));
    EXPECT_EQ(parent, &owner);
    EXPECT_TRUE(on_top);
    // Qt's texts carry an accelerator ("确定(&O)" in some versions): compare without it.
    for (QString& text : buttons)
        text.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&")));
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("确定"), QStringLiteral("取消")}));
}

TEST(qt_dialogs, the_open_file_dialog_gives_the_path_or_nothing)
{
    const std::string folder = testing::make_temp_folder("dialog");
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // the dialog opens. Its content does not matter, since the dialog only needs it to exist.
    std::ofstream(folder + "/deck.pptx") << "x";
    QWidget owner;
    dialogs boxes = qt_dialogs(&owner);
    QStringList filters;
    QString title;
    // Starts as true, the failing value, so the check below cannot pass unless the callback really
    // read the dialog.
    bool case_sensitive = true;
    answer_modal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        case_sensitive = dialog->filter().testFlag(QDir::CaseSensitive);
        dialog->reject();
    });
    EXPECT_EQ(boxes.open_file("请选择一个PPT文件", folder, "Microsoft PowerPoint 演示文稿", ".pptx"), "");
    EXPECT_EQ(title, QStringLiteral("请选择一个PPT文件"));
    EXPECT_EQ(filters, QStringList{QStringLiteral("Microsoft PowerPoint 演示文稿 (*.pptx)")});
    EXPECT_FALSE(case_sensitive) << ".PPTX in capitals is listed too";

    answer_modal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // As a user types the name. selectFile() leaves the name field alone while it has the focus, and then
        // accept() finds nothing chosen and keeps the dialog open.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(folder + "/deck.pptx"));
        // accept() is protected in QFileDialog, but as a slot it can still be called by name
        // through the meta-object system.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(boxes.open_file("t", folder, "Microsoft PowerPoint 演示文稿", ".ppt .pptx"), folder + "/deck.pptx");
    fs::remove_all(folder);
}

TEST(start_up, writes_both_lines_with_the_detection_between_them)
{
    program_state state;
    // The state starts out dirty so that the checks at the end show start_up clearing these
    // values, not merely leaving defaults alone.
    state.file_path = "left over";
    state.job.change_form = true;
    std::ostringstream console;
    int translators = 0;
    start_up(
        state, console,
        [&] {
            ++translators;
            console << "[client]";
            return translate_function();
        },
        [&] {
            console << "[detect]";
            return false;
        });
    // The first text ends in a carriage return, so the second is printed over it. It is shorter,
    // about 14 columns against 25, and its trailing spaces wipe out what is left. The markers show
    // that the client is made before the detection runs.
    EXPECT_EQ(console.str(), "正在检测环境,请稍候......\r[client][detect]程序已成功启动           \n");
    EXPECT_EQ(translators, 1);
    EXPECT_EQ(state.file_path, "");
    EXPECT_FALSE(state.check_pow);
    EXPECT_FALSE(state.job.change_form);
}

} // namespace
} // namespace velmora

int main(int argc, char** argv)
{
    // Runs without a display by default, yet leaves a platform chosen by the caller in force.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The file dialog keeps its history and last folder in the user's Qt settings: the tests get settings of their
    // own, and a system locale for which Qt has no translation, so Chinese is the one loaded.
    const std::string settings = velmora::testing::make_temp_folder("settings");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(settings));
    qputenv("LC_ALL", "C");
    // On Unix Qt takes its list of interface languages from this variable when it is set, so a
    // value from the user's shell could outweigh the locale above.
    qunsetenv("LANGUAGE");
    QApplication application(argc, argv);
    // Installed before any test runs, because the button check expects 确定 and 取消. The result is
    // held until main returns, after the last dialog has closed.
    const auto translations = velmora::install_qt_translations(application);
    ::testing::InitGoogleTest(&argc, argv);
    // The status is kept so that the settings folder can be removed before it is returned.
    const int status = RUN_ALL_TESTS();
    std::filesystem::remove_all(settings);
    return status;
}
