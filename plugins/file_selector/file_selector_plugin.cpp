/*
 * Serves the file-selector channel. A FileSelector registered on the messenger turns each openFile
 * or openFiles call into a FileSelectionRequest, then either hands it to the portal chooser (Linux
 * with the platform backend) or creates a Qt Quick FileDialog from an inline QML component. Each
 * Qt Quick dialog gets a PendingSelection child that answers the channel call once, when the
 * dialog's finished signal arrives, and then schedules the dialog's deletion. The QML engine and
 * component are created on the first Qt Quick dialog and reused afterwards.
 */
#include "file_selector_plugin.h"

#ifdef Q_OS_LINUX
#include "portal_file_chooser.h"
#endif

#include <QDir>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QWindow>
#include <memory>

namespace {

const QString kChannel = QStringLiteral("qvl/file_selector");
const QString kInvalidArguments = QStringLiteral("invalid_arguments");
// Extensions behind the "image" type, turned into "*.ext" globs by filterOf.
const QStringList kImageExtensions = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                      QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("bmp")};

// The dialog, with one signal that says how it ended.
const QByteArray kDialogSource = R"(
import QtQuick
import QtQuick.Dialogs
FileDialog {
    signal finished(bool accepted)
    onAccepted: finished(true)
    onRejected: finished(false)
}
)";

// FileDialog.fileMode values.
constexpr int kOpenFile = 0;
constexpr int kOpenFiles = 1;

// Builds a Qt name filter, e.g. ("Docs", ["pdf", "txt"]) gives "Docs (*.pdf *.txt)"; the portal
// side parses this same form back into a name and globs.
QString filterOf(const QString &label, const QStringList &extensions)
{
    QStringList patterns;
    for (const QString &e : extensions)
        patterns << QStringLiteral("*.") + e;
    return label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

} // namespace

namespace qvl {

// Checks run in the order title, folder, type, extensions; the first refusal sets error and
// returns with whatever was gathered so far, so callers must check error before using the other
// fields.
FileSelectionRequest FileSelectionRequest::fromArguments(const QVariantMap &arguments, bool multiple)
{
    FileSelectionRequest request;
    request.multiple = multiple;
    request.title = arguments.value(QStringLiteral("title")).toString();

    const QString folder = arguments.value(QStringLiteral("initialDirectory")).toString();
    // A missing or empty directory leaves initialFolder invalid, and open then skips it; cleanPath
    // turns e.g. "/tmp//a/../b" into "/tmp/b".
    if (!folder.isEmpty())
        request.initialFolder = QUrl::fromLocalFile(QDir::cleanPath(folder));

    // A missing type counts as "any", which adds no filter; "image" adds the image filter first in
    // the list.
    const QString type = arguments.value(QStringLiteral("type"), QStringLiteral("any")).toString();
    if (type == QLatin1String("image")) {
        request.nameFilters << filterOf(QStringLiteral("图片"), kImageExtensions);
    } else if (type != QLatin1String("any")) {
        request.error = QStringLiteral("unknown type: ") + type;
        return request;
    }

    // Letters and digits only: the extensions become patterns of the dialog's filter text.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9]{1,16}$"));
    QStringList extensions;
    const QVariant given = arguments.value(QStringLiteral("extensions"));
    // An absent or null value means no extensions; any other non-list value, such as the single
    // string "pdf", is refused.
    if (given.isValid() && !given.isNull()) {
        if (given.typeId() != QMetaType::QVariantList && given.typeId() != QMetaType::QStringList) {
            request.error = QStringLiteral("extensions must be a list");
            return request;
        }
        for (const QVariant &item : given.toList()) {
            QString e = item.toString();
            // The leading dot is dropped before validation, so ".PDF" becomes "PDF"; a later "pdf"
            // then fails the case-insensitive check below and is not added twice.
            if (e.startsWith(QLatin1Char('.')))
                e.remove(0, 1);
            // Non-string items are refused even when their text would pass, e.g. the number 7
            // reads as "7" but fails the type check.
            if (item.typeId() != QMetaType::QString || !valid.match(e).hasMatch()) {
                request.error = QStringLiteral("invalid extension: ") + item.toString();
                return request;
            }
            if (!extensions.contains(e, Qt::CaseInsensitive))
                extensions << e;
        }
    }
    // The extensions form a second filter after any image filter instead of narrowing it.
    if (!extensions.isEmpty())
        request.nameFilters << filterOf(QStringLiteral("文件"), extensions);
    return request;
}

} // namespace qvl

namespace {

// One open dialog and the call it answers.
class PendingSelection : public QObject {
    Q_OBJECT
public:
    // Parented to the dialog, so deleting the dialog also deletes this object; the QPointer in
    // _dialog notices if the dialog goes while this object still exists.
    PendingSelection(QObject *dialog, bool multiple, qvl::ChannelResult result)
        : QObject(dialog), _dialog(dialog), _multiple(multiple), _result(std::move(result))
    {
    }

    bool answered() const { return _answered; }

public slots:
    // Answers at most once, so repeated finished signals are ignored. Only local-file URLs become
    // paths; openFiles answers a list, empty when cancelled, and openFile the first path or null.
    void finish(bool accepted)
    {
        if (_answered)
            return;
        _answered = true;
        QStringList paths;
        if (accepted && _dialog) {
            for (const QUrl &url : _dialog->property("selectedFiles").value<QList<QUrl>>())
                if (url.isLocalFile())
                    paths << url.toLocalFile();
        }
        if (_multiple)
            _result.success(paths);
        else
            _result.success(paths.isEmpty() ? QVariant() : QVariant(paths.first()));
        // deleteLater rather than delete, since this slot runs inside the dialog's own signal and
        // this object is the dialog's child.
        if (_dialog)
            _dialog->deleteLater();
    }

private:
    QPointer<QObject> _dialog;
    bool _multiple;
    bool _answered = false;
    qvl::ChannelResult _result;
};

// Parented to the view window, so it goes away with that window; it is the only holder of the QML
// engine and component.
class FileSelector : public QObject {
public:
    FileSelector(qvl::ChannelMessenger *messenger, QWindow *parent, qvl::FileDialogBackend backend)
        : QObject(parent), _messenger(messenger), _parent(parent), _backend(backend)
    {
        messenger->setMethodHandler(kChannel, [this](const QString &method, const QVariant &arguments,
                                                     qvl::ChannelResult result) {
            handle(method, arguments.toMap(), std::move(result));
        });
    }

    // Clears the handler because the registered lambda captures this.
    ~FileSelector() override { _messenger->setMethodHandler(kChannel, {}); }

private:
    void handle(const QString &method, const QVariantMap &arguments, qvl::ChannelResult result)
    {
        // Unknown methods are refused before any argument is parsed; every method that passes is
        // either openFile, single selection, or openFiles, multiple.
        const bool single = method == QLatin1String("openFile");
        if (!single && method != QLatin1String("openFiles")) {
            result.error(QString::fromLatin1(qvl::kNotImplemented), method);
            return;
        }
        const qvl::FileSelectionRequest request = qvl::FileSelectionRequest::fromArguments(arguments, !single);
        if (!request.error.isEmpty()) {
            result.error(kInvalidArguments, request.error);
            return;
        }
#ifdef Q_OS_LINUX
        // Only Linux builds with the platform backend take the portal path; quickDialogs keeps the
        // Qt Quick dialog even there.
        if (_backend == qvl::FileDialogBackend::platform) {
            openOnLinux(request, std::move(result));
            return;
        }
#endif
        open(request, std::move(result));
    }

#ifdef Q_OS_LINUX
    // The desktop's dialog through the portal; without one, no dialog: Qt's own widget-style dialog does
    // not follow the application's theme or language.
    void openOnLinux(const qvl::FileSelectionRequest &request, qvl::ChannelResult result)
    {
        // Checked first, so a missing portal is answered at once rather than after a failed bus
        // call.
        if (!qvl::PortalFileChooser::available()) {
            result.error(QStringLiteral("dialog_unavailable"), QStringLiteral("no desktop portal on the session bus"));
            return;
        }
        const bool multiple = request.multiple;
        // multiple is copied out because the callback runs after this call returns; the answer is
        // shaped the same way as in PendingSelection::finish.
        qvl::PortalFileChooser::open(request, _parent, [result, multiple](bool ok, const QStringList &paths, const QString &error) {
            if (!ok)
                result.error(QStringLiteral("dialog_unavailable"), error);
            else if (multiple)
                result.success(paths);
            else
                result.success(paths.isEmpty() ? QVariant() : QVariant(paths.first()));
        });
    }
#endif

    void open(const qvl::FileSelectionRequest &request, qvl::ChannelResult result)
    {
        // Built once and shared by every later dialog; the qrc URL serves as the component's base
        // URL.
        if (!_component) {
            _engine = std::make_unique<QQmlEngine>();
            _component = std::make_unique<QQmlComponent>(_engine.get());
            _component->setData(kDialogSource, QUrl(QStringLiteral("qrc:/qvl/file_selector/FileDialog.qml")));
        }
        // A component that failed to load stays not ready, so each later call is refused with the
        // same errorString.
        QObject *dialog = _component->isReady() ? _component->create() : nullptr;
        if (!dialog) {
            result.error(QStringLiteral("dialog_unavailable"), _component->errorString());
            return;
        }
        // Parented to this, so a dialog still open ends with the FileSelector.
        dialog->setParent(this);
        dialog->setObjectName(QStringLiteral("qvl_file_dialog"));
        // Properties left unset keep the dialog's own defaults.
        if (!request.title.isEmpty())
            dialog->setProperty("title", request.title);
        dialog->setProperty("fileMode", request.multiple ? kOpenFiles : kOpenFile);
        if (!request.nameFilters.isEmpty())
            dialog->setProperty("nameFilters", request.nameFilters);
        if (request.initialFolder.isValid())
            dialog->setProperty("currentFolder", request.initialFolder);
        if (_parent)
            dialog->setProperty("parentWindow", QVariant::fromValue<QWindow *>(_parent.data()));

        // Held by a QPointer so the check below stays valid if the dialog, and with it this child,
        // is deleted while open runs.
        QPointer<PendingSelection> pending = new PendingSelection(dialog, request.multiple, result);
        // String-based connect because finished is declared only in the QML source, so no C++
        // member pointer for it exists.
        QObject::connect(dialog, SIGNAL(finished(bool)), pending, SLOT(finish(bool)));
        QMetaObject::invokeMethod(dialog, "open");
        // Without a dialog to show (no native one and no window to hold Qt's own) the call would never end.
        if (pending && !pending->answered() && !dialog->property("visible").toBool()) {
            delete dialog;
            result.error(QStringLiteral("dialog_unavailable"), QStringLiteral("the file dialog cannot be shown"));
        }
    }

    qvl::ChannelMessenger *_messenger;
    QPointer<QWindow> _parent;
    // Read only in Linux builds, hence maybe_unused elsewhere.
    [[maybe_unused]] qvl::FileDialogBackend _backend;
    std::unique_ptr<QQmlEngine> _engine;
    std::unique_ptr<QQmlComponent> _component;
};

} // namespace

// A null messenger serves nothing.
void qvl::serveFileSelector(ChannelMessenger *messenger, QWindow *parent, FileDialogBackend backend)
{
    if (messenger)
        new FileSelector(messenger, parent, backend); // owned by the window
}

// The registrar's view window becomes the dialogs' parent, and the backend is the platform
// default.
void FileSelectorPluginRegisterWithRegistrar(QvlPluginRegistrarRef registrar)
{
    qvl::serveFileSelector(qvl::messengerOf(registrar), static_cast<QWindow *>(QvlPluginRegistrarGetViewWindow(registrar)));
}

#include "file_selector_plugin.moc"
