/*
 * Opens files through the platform channel's dialog. When the plug-in answers that there is no
 * dialog and the in-window picker is mounted, it falls back to its own picker. FilePickRequest
 * turns the call's arguments into extensions and a filter label. FilePickerFolderModel lists one
 * folder: visible folders first, then accepted files, each sorted by Chinese collation. The
 * FilePicker singleton drives navigation and selection. Its order is open, then pickOwn (which
 * sets _pending and opens a start folder), then choose, activate, openPath, accept or reject, and
 * finally finish, which resumes the waiting coroutine. At most one request is pending; a new one
 * ends the old one with no paths.
 */
#include "file_picker.h"

#include "shared/services/platform_channel.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QJSEngine>
#include <QLocale>
#include <QStandardPaths>

#include <algorithm>

namespace qvl {

namespace {

const QString kChannel = QStringLiteral("qvl/file_selector");
// The extensions a request of type "image" starts with; they are also part of kPictureKinds.
const QStringList kImageExtensions = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                      QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("bmp")};

// What a list of extensions is named by: pictures, videos or sound files when it holds only those, else files.
bool onlyOf(const QStringList &extensions, const QStringList &kind)
{
    // An empty list never counts as any kind, so it is labelled "所有文件" and not "图片".
    return !extensions.isEmpty() && std::all_of(extensions.begin(), extensions.end(),
                                                 [&](const QString &e) { return kind.contains(e); });
}
const QStringList kPictureKinds = kImageExtensions + QStringList{QStringLiteral("heic"), QStringLiteral("heif"),
                                                                 QStringLiteral("tif"), QStringLiteral("tiff")};
const QStringList kVideoKinds = {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"), QStringLiteral("avi"),
                                 QStringLiteral("mkv"), QStringLiteral("webm"), QStringLiteral("wmv"), QStringLiteral("flv")};
const QStringList kSoundKinds = {QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("aac"), QStringLiteral("wav"),
                                 QStringLiteral("ogg"), QStringLiteral("opus"), QStringLiteral("flac"), QStringLiteral("amr"),
                                 QStringLiteral("wma")};

// The plug-in's answers that mean "no dialog here" rather than "the dialog failed".
bool meansNoDialog(const QString &code)
{
    // Only these codes lead to the in-window picker; any other channel error is rethrown to the
    // caller.
    return code == QLatin1String("dialog_unavailable") || code == QLatin1String(kNotImplemented) ||
           code == QLatin1String(kMissingPlugin);
}

// Suspends a coroutine until finish sets done. await_ready skips suspension when finish has
// already run, and await_suspend stores the handle finish resumes.
struct PendingAwaiter {
    bool *done;
    std::coroutine_handle<> *waiter;
    bool await_ready() const noexcept { return *done; }
    void await_suspend(std::coroutine_handle<> h) const { *waiter = h; }
    void await_resume() const {}
};

} // namespace

FilePickRequest FilePickRequest::fromArguments(const QVariantMap &arguments, bool multiple)
{
    FilePickRequest request;
    request.multiple = multiple;
    request.title = arguments.value(QStringLiteral("title")).toString();
    request.folder = arguments.value(QStringLiteral("initialDirectory")).toString();
    // Type "image" seeds the list; any "extensions" argument adds to it.
    if (arguments.value(QStringLiteral("type")).toString() == QLatin1String("image")) {
        request.extensions = kImageExtensions;
        request.filterLabel = QStringLiteral("图片");
    }
    for (const QVariant &item : arguments.value(QStringLiteral("extensions")).toList()) {
        // Normalises ".PNG" to "png". Blank entries and duplicates are skipped. For example, type
        // "image" plus ".heic" stays all pictures and is labelled "图片", while "png" with "mp3" is
        // labelled "文件".
        QString e = item.toString().trimmed().toLower();
        if (e.startsWith(QLatin1Char('.')))
            e.remove(0, 1);
        if (!e.isEmpty() && !request.extensions.contains(e))
            request.extensions << e;
    }
    // One name for one kind, whoever asks: a list of pictures is "图片" whether it came as a type or spelled out.
    if (request.extensions.isEmpty())
        request.filterLabel = QStringLiteral("所有文件");
    else if (onlyOf(request.extensions, kPictureKinds))
        request.filterLabel = QStringLiteral("图片");
    else if (onlyOf(request.extensions, kVideoKinds))
        request.filterLabel = QStringLiteral("视频");
    else if (onlyOf(request.extensions, kSoundKinds))
        request.filterLabel = QStringLiteral("音频");
    else
        request.filterLabel = QStringLiteral("文件");
    return request;
}

QString FilePickRequest::filterText() const
{
    if (extensions.isEmpty())
        return filterLabel;
    // For example, "图片（png、jpg）".
    return filterLabel + QStringLiteral("（") + extensions.join(QStringLiteral("、")) + QStringLiteral("）");
}

bool FilePickRequest::accepts(const QString &fileName) const
{
    if (extensions.isEmpty())
        return true;
    // The suffix after the last dot is compared lowercased. A file with no suffix is refused
    // whenever the list is not empty.
    return extensions.contains(QFileInfo(fileName).suffix().toLower());
}

// ---- The folder listing.

int FilePickerFolderModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_entries.size()); }

QVariant FilePickerFolderModel::data(const QModelIndex &index, int role) const
{
    // Invalid or out-of-range rows give an empty value.
    if (!index.isValid() || index.row() >= _entries.size())
        return {};
    const Entry &e = _entries.at(index.row());
    switch (role) {
    case NameRole:
        return e.name;
    case PathRole:
        return e.path;
    case IsFolderRole:
        return e.folder;
    case SelectedRole:
        // Folders never show as selected, even if their path is in the selection.
        return !e.folder && _selected.contains(e.path);
    case DetailRole:
        return e.folder ? QStringLiteral("文件夹") : sizeText(e.size);
    default:
        return {};
    }
}

QHash<int, QByteArray> FilePickerFolderModel::roleNames() const
{
    return {{NameRole, "name"}, {PathRole, "path"}, {IsFolderRole, "isFolder"}, {SelectedRole, "selected"},
            {DetailRole, "detail"}};
}

bool FilePickerFolderModel::list(const QString &folder, const FilePickRequest &request)
{
    QList<Entry> folders;
    QList<Entry> files;
    const QDir dir(folder);
    const bool readable = dir.exists() && dir.isReadable();
    if (readable) {
        // Unsorted because both lists are sorted below; hidden entries are left out entirely.
        const QFileInfoList infos = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QFileInfo &info : infos) {
            if (info.isHidden())
                continue;
            // Paths are absolute and cleaned, so they compare equal to the cleaned paths in the
            // selection.
            Entry e{info.fileName(), QDir::cleanPath(info.absoluteFilePath()), info.isDir(), info.size(), info.lastModified()};
            if (e.folder)
                folders << e;
            else if (request.accepts(e.name))
                files << e;
        }
    }
    // Numeric mode puts "2" before "10", and case is ignored.
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto byName = [&collator](const Entry &a, const Entry &b) { return collator.compare(a.name, b.name) < 0; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    // The selection is cleared inside the reset because its paths belong to the previous folder.
    beginResetModel();
    _entries = folders + files;
    _selected.clear();
    endResetModel();
    // An unreadable folder still resets to an empty listing; the false return lets the caller show
    // an error.
    return readable;
}

void FilePickerFolderModel::setSelected(const QStringList &paths)
{
    // An identical selection emits nothing.
    if (paths == _selected)
        return;
    _selected = paths;
    if (!_entries.isEmpty())
        emit dataChanged(index(0), index(int(_entries.size()) - 1), {SelectedRole});
}

QString FilePickerFolderModel::sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1024 * 1024)
        return QString::number((bytes + 1023) / 1024) + QStringLiteral(" KB");
    if (bytes < qint64(1024) * 1024 * 1024)
        return QString::number(double(bytes) / (1024 * 1024), 'f', 1) + QStringLiteral(" MB");
    return QString::number(double(bytes) / (qint64(1024) * 1024 * 1024), 'f', 1) + QStringLiteral(" GB");
}

// ---- The picker.

FilePicker::FilePicker(QObject *parent) : QObject(parent), _model(new FilePickerFolderModel(this)) {}

FilePicker &FilePicker::instance()
{
    // Never deleted, so references handed out stay valid.
    static FilePicker *p = new FilePicker; // lives for the process
    return *p;
}

FilePicker *FilePicker::create(QQmlEngine *, QJSEngine *)
{
    FilePicker *p = &instance();
    // C++ ownership keeps the QML engine from deleting the shared instance.
    QJSEngine::setObjectOwnership(p, QJSEngine::CppOwnership);
    return p;
}

void FilePicker::setMounted(bool mounted)
{
    _mounted = mounted;
    // Unmounting while a request is open ends it with no paths, so its awaiting coroutine is not
    // left suspended.
    if (!mounted && _pending)
        finish({});
}

QCoro::Task<QVariant> FilePicker::open(QString method, QVariantMap arguments)
{
    // Only "openFiles" asks for several files; any other method is treated as a single pick.
    const bool multiple = method == QLatin1String("openFiles");
    bool own = false;
    QVariant answer;
    try {
        answer = co_await PlatformChannel::call(kChannel, method, arguments);
    } catch (const ChannelError &e) {
        // Rethrows unless the code means "no dialog" and the picker is mounted to show its own.
        if (!meansNoDialog(e.code) || !instance().mounted())
            throw;
        // The fallback is awaited after the try block because C++ does not allow co_await inside a
        // catch handler.
        own = true;
    }
    if (!own)
        co_return answer;
    const QStringList paths = co_await instance().pickOwn(FilePickRequest::fromArguments(arguments, multiple));
    // Several files give a list, possibly empty. One file gives the first path, or a null QVariant
    // when cancelled.
    if (multiple)
        co_return QVariant(paths);
    co_return paths.isEmpty() ? QVariant() : QVariant(paths.first());
}

QCoro::Task<QStringList> FilePicker::pickOwn(FilePickRequest request)
{
    // A request that is still open is ended with no paths before the new one takes over.
    if (_pending)
        finish({});
    // Shared so the Pending survives finish clearing _pending while this coroutine still reads
    // paths from it.
    auto pending = std::make_shared<Pending>();
    _pending = pending;
    _request = std::move(request);
    // The folder asked for; else the one the last file was picked from, as the desktops' dialogs do; else
    // the pictures folder for pictures and the home folder for anything else.
    QString start = _request.folder;
    // The start folder is, in order: the asked folder, then the last picked folder, then pictures
    // or home. Each is used only if it is an existing directory.
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = _lastFolder;
    if (start.isEmpty() || !QFileInfo(start).isDir()) {
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        start = onlyOf(_request.extensions, kPictureKinds) && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
    }
    emit shownChanged();
    openFolder(start);
    // If finish already ran, done is true and the await does not suspend.
    PendingAwaiter awaiter{&pending->done, &pending->waiter};
    co_await awaiter;
    co_return pending->paths;
}

void FilePicker::finish(const QStringList &paths)
{
    // _pending is taken out before resuming, so the resumed coroutine may start a new request
    // without this call clearing it afterwards.
    std::shared_ptr<Pending> pending = std::move(_pending);
    _pending.reset();
    if (!pending)
        return;
    // Remembers the first picked file's folder as the next start folder.
    if (!paths.isEmpty())
        _lastFolder = QFileInfo(paths.first()).absolutePath();
    _model->setSelected({});
    emit selectionChanged();
    emit shownChanged();
    // done and paths are set before resuming so the coroutine returns them. If no waiter is stored
    // yet, done makes a later await return at once.
    pending->done = true;
    pending->paths = paths;
    if (auto w = pending->waiter) {
        pending->waiter = {};
        w.resume();
    }
}

// False with no folder open or at a root.
bool FilePicker::canGoUp() const { return !_folder.isEmpty() && !QDir(_folder).isRoot(); }

QVariantList FilePicker::places() const
{
    QVariantList out;
    QStringList seen;
    // Skips empty paths, paths already listed once cleaned, and locations that are not existing
    // directories, so a repeated standard location appears once.
    const auto add = [&](const QString &label, const QString &path) {
        const QString clean = QDir::cleanPath(path);
        if (path.isEmpty() || seen.contains(clean) || !QFileInfo(clean).isDir())
            return;
        seen << clean;
        out << QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("path"), clean}};
    };
    add(QStringLiteral("主目录"), QDir::homePath());
    add(QStringLiteral("桌面"), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    add(QStringLiteral("图片"), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    add(QStringLiteral("文档"), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    add(QStringLiteral("下载"), QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    add(QStringLiteral("视频"), QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
    add(QStringLiteral("音乐"), QStandardPaths::writableLocation(QStandardPaths::MusicLocation));
    // "/" is labelled as the root. Other drives show their native path, for example "C:\".
    for (const QFileInfo &drive : QDir::drives())
        add(drive.absoluteFilePath() == QLatin1String("/") ? QStringLiteral("根目录") : QDir::toNativeSeparators(drive.absoluteFilePath()),
            drive.absoluteFilePath());
    return out;
}

void FilePicker::openFolder(const QString &path)
{
    // Input is trimmed, turned to forward slashes and cleaned; an empty result does nothing.
    const QString wanted = QDir::cleanPath(QDir::fromNativeSeparators(path.trimmed()));
    if (wanted.isEmpty())
        return;
    // A missing folder keeps the current listing and only sets the error text.
    if (!QFileInfo(wanted).isDir()) {
        _folderError = QStringLiteral("找不到文件夹：") + QDir::toNativeSeparators(wanted);
        emit folderChanged();
        return;
    }
    const QString absolute = QDir(wanted).absolutePath();
    const bool ok = _model->list(absolute, _request);
    // Stored with native separators for display; goUp converts it back.
    _folder = QDir::toNativeSeparators(absolute);
    // An unreadable folder still becomes current, with an empty listing and an error.
    _folderError = ok ? QString() : QStringLiteral("无法读取这个文件夹");
    emit folderChanged();
    emit selectionChanged();
}

void FilePicker::openPath(const QString &path)
{
    const QString wanted = QDir::cleanPath(QDir::fromNativeSeparators(path.trimmed()));
    const QFileInfo info(wanted);
    // Empty input, a directory, or no open request is treated as navigation.
    if (wanted.isEmpty() || info.isDir() || !_pending) {
        openFolder(wanted);
        return;
    }
    // The error tells an existing but unaccepted file apart from a missing one.
    if (!info.isFile() || !_request.accepts(info.fileName())) {
        _folderError = (info.isFile() ? QStringLiteral("不支持这种文件：") : QStringLiteral("找不到文件：")) +
                       QDir::toNativeSeparators(wanted);
        emit folderChanged();
        return;
    }
    // In multiple mode the typed file is added to the current selection; in single mode it is
    // picked alone.
    QStringList paths = _request.multiple ? _model->selectedPaths() : QStringList();
    const QString file = QDir::cleanPath(info.absoluteFilePath());
    if (!paths.contains(file))
        paths << file;
    finish(paths);
}

void FilePicker::goUp()
{
    if (!canGoUp())
        return;
    // The stored native path is converted back before cdUp, and the parent is then reopened.
    QDir dir(QDir::fromNativeSeparators(_folder));
    dir.cdUp();
    openFolder(dir.absolutePath());
}

void FilePicker::choose(int row)
{
    if (row < 0 || row >= _model->entries().size() || !_pending)
        return;
    const FilePickerFolderModel::Entry &e = _model->entries().at(row);
    if (e.folder)
        return;
    QStringList selected = _model->selectedPaths();
    // A single pick replaces the selection; a multiple pick toggles the row.
    if (!_request.multiple)
        selected = {e.path};
    else if (selected.contains(e.path))
        selected.removeAll(e.path);
    else
        selected << e.path;
    _model->setSelected(selected);
    emit selectionChanged();
}

void FilePicker::activate(int row)
{
    if (row < 0 || row >= _model->entries().size() || !_pending)
        return;
    // Copied because openFolder and choose can reset the model's entries.
    const FilePickerFolderModel::Entry e = _model->entries().at(row);
    if (e.folder) {
        openFolder(e.path);
        return;
    }
    // Activating a file selects it if needed, then accepts. An already selected file stays
    // selected rather than being toggled off.
    if (!_model->selectedPaths().contains(e.path))
        choose(row);
    accept();
}

void FilePicker::accept()
{
    const QStringList paths = _model->selectedPaths();
    // With nothing selected the picker stays open.
    if (paths.isEmpty())
        return;
    finish(paths);
}

// Cancelling finishes with no paths, which open returns as an empty list or a null value.
void FilePicker::reject() { finish({}); }

} // namespace qvl
