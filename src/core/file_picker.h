// Picking files from disk: the system's dialog through the file-selector plug-in, and where the platform
// has none (a Linux desktop without a desktop portal), this application's own dialog, which follows the
// dark theme, reads in Chinese and lists one folder at a time.
#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <coroutine>
#include <memory>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

class QQmlEngine;
class QJSEngine;

namespace qvl {

// What a pick asks for, read from the plug-in's arguments ({title?, initialDirectory?, type?: "image" |
// "any", extensions?: [...]}).
struct FilePickRequest {
    QString title;
    QString folder;        // where the listing starts; the pictures or home folder when empty
    QStringList extensions; // lower case, without the dot; empty: every file
    QString filterLabel;   // "图片", "视频", "音频", "文件" or "所有文件", by the extensions
    bool multiple = false;

    static FilePickRequest fromArguments(const QVariantMap &arguments, bool multiple);
    // "图片（png、jpg、jpeg…）" as the dialog shows it.
    QString filterText() const;
    bool accepts(const QString &fileName) const;
};

// The listing of one folder: its sub-folders first, then the files the filter accepts, each group by name
// (numbers in names compare as numbers). Hidden entries are left out.
class FilePickerFolderModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by FilePicker")
public:
    enum Role { NameRole = Qt::UserRole + 1, PathRole, IsFolderRole, SelectedRole, DetailRole };
    Q_ENUM(Role)

    struct Entry {
        QString name;
        QString path;
        bool folder = false;
        qint64 size = 0;
        QDateTime modified;
    };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Lists the folder; false when it cannot be read (the listing is then empty).
    bool list(const QString &folder, const FilePickRequest &request);
    const QList<Entry> &entries() const { return _entries; }
    // The selection, in the order the files were chosen.
    QStringList selectedPaths() const { return _selected; }
    void setSelected(const QStringList &paths);

    // "12 KB", "3.4 MB".
    static QString sizeText(qint64 bytes);

private:
    QList<Entry> _entries;
    QStringList _selected;
};

class FilePicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(QString title READ title NOTIFY shownChanged)
    Q_PROPERTY(bool multiple READ multiple NOTIFY shownChanged)
    Q_PROPERTY(QString filterText READ filterText NOTIFY shownChanged)
    Q_PROPERTY(QString folder READ folder NOTIFY folderChanged)
    Q_PROPERTY(bool canGoUp READ canGoUp NOTIFY folderChanged)
    Q_PROPERTY(QString folderError READ folderError NOTIFY folderChanged)
    Q_PROPERTY(qvl::FilePickerFolderModel *entries READ entries CONSTANT)
    Q_PROPERTY(QVariantList places READ places NOTIFY shownChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
public:
    static FilePicker &instance();
    static FilePicker *create(QQmlEngine *, QJSEngine *);

    // The system's dialog through the plug-in ("openFile" gives a path or null, "openFiles" a list). When
    // the plug-in has no dialog to show and this application's view is up, its own dialog answers the
    // same way. Other failures of the plug-in are thrown (ChannelError), as the channel throws them.
    static QCoro::Task<QVariant> open(QString method, QVariantMap arguments);

    // This application's dialog alone: the chosen paths, empty when it is cancelled. A second request
    // cancels the one still open.
    QCoro::Task<QStringList> pickOwn(FilePickRequest request);

    // The view reports itself: without it the application's dialog cannot show.
    Q_INVOKABLE void setMounted(bool mounted);
    bool mounted() const { return _mounted; }

    bool shown() const { return _pending != nullptr; }
    QString title() const { return _request.title; }
    bool multiple() const { return _request.multiple; }
    QString filterText() const { return _request.filterText(); }
    QString folder() const { return _folder; }
    bool canGoUp() const;
    QString folderError() const { return _folderError; }
    FilePickerFolderModel *entries() const { return _model; }
    // The usual folders that exist here: [{label, path}], home first.
    QVariantList places() const;
    int selectedCount() const { return int(_model->selectedPaths().size()); }

    // Lists another folder (a place, a sub-folder).
    Q_INVOKABLE void openFolder(const QString &path);
    // What the path bar holds, on Enter: a folder is listed; a file the filter accepts is picked at once
    // (with those already chosen, where several may be); anything else says that it is not there.
    Q_INVOKABLE void openPath(const QString &path);
    Q_INVOKABLE void goUp();
    // A click on a file: one file chosen, or (several allowed) the file added or taken out.
    Q_INVOKABLE void choose(int row);
    // A double click or Enter: a folder opens; a file is chosen and the dialog answers.
    Q_INVOKABLE void activate(int row);
    // "打开": the chosen files.
    Q_INVOKABLE void accept();
    // "取消", Esc or the close button: nothing.
    Q_INVOKABLE void reject();

signals:
    void shownChanged();
    void folderChanged();
    void selectionChanged();

private:
    struct Pending {
        bool done = false;
        QStringList paths;
        std::coroutine_handle<> waiter;
    };
    explicit FilePicker(QObject *parent = nullptr);
    void finish(const QStringList &paths);

    bool _mounted = false;
    FilePickRequest _request;
    QString _folder;
    // The folder of the last file picked: the next pick starts there.
    QString _lastFolder;
    QString _folderError;
    FilePickerFolderModel *_model;
    std::shared_ptr<Pending> _pending;
};

} // namespace qvl
