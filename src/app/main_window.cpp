#include "main_window.hpp"

#include "language_table.hpp"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace velmora {
namespace {

QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

QStringList as_list(const std::vector<std::string>& names)
{
    QStringList list;
    for (const auto& name : names)
        list << qt(name);
    return list;
}

QLabel* add_label(QWidget* window, const char* name, const QString& text, int x, int y)
{
    auto* label = new QLabel(text, window);
    label->setObjectName(name);
    label->move(x, y);
    label->adjustSize();
    return label;
}

// A button as wide as its text needs: Qt's default minimum width would run into its neighbours.
QPushButton* add_button(QWidget* window, const char* name, const QString& text, int x, int y)
{
    auto* button = new QPushButton(text, window);
    button->setObjectName(name);
    const int width = button->fontMetrics().horizontalAdvance(text) + 12;
    button->setFixedSize(width, button->sizeHint().height());
    button->move(x, y);
    return button;
}

// The room a drop-down has before the target label at x = 360: the window's positions are fixed.
constexpr int drop_down_room = 360 - 210 - 4;

// A read-only drop-down 17 characters wide (the width of "0" in its font, plus its arrow), but never wider
// than the room between the fixed positions; its list opens wide enough for the longest name.
QComboBox* add_drop_down(QWidget* window, const char* name, const std::vector<std::string>& names, int x, int y)
{
    auto* box = new QComboBox(window);
    box->setObjectName(name);
    box->setEditable(false);
    box->addItems(as_list(names));
    box->setCurrentIndex(0);
    const int seventeen_characters = 17 * box->fontMetrics().horizontalAdvance(QLatin1Char('0')) + 24;
    box->setFixedWidth(std::min(seventeen_characters, drop_down_room));
    box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + 24);
    box->move(x, y);
    return box;
}

} // namespace

window_position main_screen_position(int screen_width, int screen_height)
{
    return {static_cast<int>((screen_width - 600) / 2.0), static_cast<int>((screen_height - 60) / 2.6178)};
}

std::unique_ptr<QWidget> create_main_screen(program_state& state)
{
    auto main_screen = std::make_unique<QWidget>();
    QWidget* window = main_screen.get();
    window->setWindowTitle(QStringLiteral("Velmora   by: Orvantis Brenwick"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const window_position at = main_screen_position(screen.width(), screen.height());
    window->setFixedSize(600, 60);
    window->move(at.x, at.y);
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);

    QLabel* path_lable = add_label(window, "path_lable", QStringLiteral("未选择待翻译文件"), 20, 35);
    add_label(window, "source_lable", QStringLiteral("源语言:"), 160, 0);
    add_label(window, "aim_lable", QStringLiteral("目标语言:"), 360, 0);
    QPushButton* select_button = add_button(window, "select_button", QStringLiteral("选择文件"), 20, 0);
    QPushButton* trans_button = add_button(window, "trans_button", QStringLiteral("翻译"), 80, 0);
    QComboBox* combox_source = add_drop_down(window, "combox_source", source_languages(), 210, 0);
    QComboBox* combox_aim = add_drop_down(window, "combox_aim", target_languages(), 422, 0);

    state.set_visual_path = [path_lable](const std::string& text) {
        path_lable->setText(qt(text));
        path_lable->adjustSize();
    };
    state.job.source_name = [combox_source] { return combox_source->currentText().toStdString(); };
    state.job.target_name = [combox_aim] { return combox_aim->currentText().toStdString(); };
    auto drain = [] { QCoreApplication::processEvents(); };
    QObject::connect(select_button, &QPushButton::clicked, window, [&state, drain] {
        run_guarded(
            state, "choosing a file", [&state] { browse_button(state); }, drain);
    });
    QObject::connect(trans_button, &QPushButton::clicked, window, [&state, drain] {
        run_guarded(
            state, "translation", [&state] { translate_button(state); }, drain);
    });
    return main_screen;
}

QString filter_text(const std::string& label, const std::string& patterns)
{
    QStringList globs;
    for (const QString& pattern : qt(patterns).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        globs << QStringLiteral("*") + pattern;
    return qt(label) + QStringLiteral(" (") + globs.join(QLatin1Char(' ')) + QStringLiteral(")");
}

dialogs qt_dialogs()
{
    dialogs boxes;
    boxes.information = [](const std::string& title, const std::string& message) {
        QMessageBox::information(nullptr, qt(title), qt(message));
    };
    boxes.ok_cancel = [](const std::string& title, const std::string& message) {
        QMessageBox box(QMessageBox::Question, qt(title), qt(message), QMessageBox::Ok | QMessageBox::Cancel);
        return box.exec() == QMessageBox::Ok;
    };
    boxes.open_file = [](const std::string& title, const std::string& folder, const std::string& label,
                         const std::string& patterns) {
        return QFileDialog::getOpenFileName(nullptr, qt(title), qt(folder), filter_text(label, patterns)).toStdString();
    };
    return boxes;
}

} // namespace velmora
