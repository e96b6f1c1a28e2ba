#include "main_window.hpp"

#include "language_table.hpp"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>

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
    window->setWindowTitle(QStringLiteral("Velmora   by: Orvantis Brenwick")); // untranslated: the title
    window->setWindowIcon(application_icon());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const window_position at = main_screen_position(screen.width(), screen.height());
    window->setFixedSize(600, 60);
    window->move(at.x, at.y);
    // Not resizable: a frame with a title, minimise and close but no maximise button, and a fixed size the window
    // manager (X11's size hints) and Windows (a fixed-size frame) both keep.
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint |
                           Qt::WindowStaysOnTopHint);

    QLabel* path_lable = add_label(window, "path_lable", QStringLiteral("未选择待翻译文件"), 20, 35);
    add_label(window, "source_lable", QStringLiteral("源语言:"), 160, 0);
    add_label(window, "aim_lable", QStringLiteral("目标语言:"), 360, 0);
    QPushButton* select_button = add_button(window, "select_button", QStringLiteral("选择文件"), 20, 0);
    QPushButton* trans_button = add_button(window, "trans_button", QStringLiteral("翻译"), 80, 0);
    QComboBox* combox_source = add_drop_down(window, "combox_source", source_languages(), 210, 0);
    QComboBox* combox_aim = add_drop_down(window, "combox_aim", target_languages(), 422, 0);

    // A path longer than the window is cut at its edge: the tooltip shows it whole.
    state.set_visual_path = [path_lable](const std::string& text) {
        path_lable->setText(qt(text));
        path_lable->setToolTip(qt(text));
        path_lable->adjustSize();
    };
    state.job.source_name = [combox_source] { return combox_source->currentText().toStdString(); };
    state.job.target_name = [combox_aim] { return combox_aim->currentText().toStdString(); };
    auto drain = [] { QCoreApplication::processEvents(); };
    QObject::connect(select_button, &QPushButton::clicked, window, [&state, drain] {
        run_guarded(
            state, VELMORA_TR("app", "choosing a file failed: %1"), [&state] { browse_button(state); }, drain);
    });
    QObject::connect(trans_button, &QPushButton::clicked, window, [&state, drain] {
        run_guarded(
            state, VELMORA_TR("app", "translation failed: %1"), [&state] { translate_button(state); }, drain);
    });
    return main_screen;
}

QIcon application_icon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/velmora-%1.png").arg(size), QSize(size, size));
    return icon;
}

QString filter_text(const std::string& label, const std::string& patterns)
{
    QStringList globs;
    for (const QString& pattern : qt(patterns).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        globs << QStringLiteral("*") + pattern;
    return qt(label) + QStringLiteral(" (") + globs.join(QLatin1Char(' ')) + QStringLiteral(")");
}

namespace {

// A dialog of the always-on-top window must stay above it: the owner makes it a transient of the window (centred
// over it, stacked above it by the window manager and by Windows), the hint keeps it in the window's layer.
void keep_above(QWidget* dialog)
{
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

} // namespace

dialogs qt_dialogs(QWidget* owner)
{
    dialogs boxes;
    boxes.information = [owner](const std::string& title, const std::string& message) {
        QMessageBox box(QMessageBox::Information, qt(title), qt(message), QMessageBox::Ok, owner);
        keep_above(&box);
        box.exec();
    };
    boxes.ok_cancel = [owner](const std::string& title, const std::string& message) {
        QMessageBox box(QMessageBox::Question, qt(title), qt(message), QMessageBox::Ok | QMessageBox::Cancel, owner);
        keep_above(&box);
        return box.exec() == QMessageBox::Ok;
    };
    boxes.open_file = [owner](const std::string& title, const std::string& folder, const std::string& label,
                              const std::string& patterns) {
        QFileDialog dialog(owner, qt(title), qt(folder), filter_text(label, patterns));
        // .PPTX and .PPT in capitals, as older systems name them, are listed too.
        dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        keep_above(&dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::string();
        return dialog.selectedFiles().constFirst().toStdString();
    };
    return boxes;
}

std::unique_ptr<QTranslator> install_qt_translations(QCoreApplication& application)
{
    // Debian keeps them in Qt's translations folder; windeployqt copies them into "translations" beside the program.
    const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                 QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
    auto translator = std::make_unique<QTranslator>();
    for (const QString& folder : folders) {
        if (translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"), folder) ||
            translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
            application.installTranslator(translator.get());
            return translator;
        }
    }
    return nullptr;
}

std::string user_documents_folder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir(documents).exists())
        return documents.toStdString();
    return QDir::homePath().toStdString();
}

} // namespace velmora
