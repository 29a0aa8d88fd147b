/*
 * The mine tab's controller. It reads the signed-in user's profile from local storage, then asks
 * the backend for it. It runs all three own lists through one PostListModel, whose pages come from
 * fetchPage, and keeps each list's rows in a per-tab cache so a tab switch can restore them
 * without a request. A session change raises a generation counter, empties the cache and the held
 * profile rows, and loads everything again. Profile edits raise the saving flag while they run,
 * and holdEdit marks the edited row so an older server answer does not overwrite it.
 * MineControllers creates one registered controller on first ask and starts it with onInit.
 */
#include "mine_controller.h"

#include "core/app_env.h"
#include "core/image_address.h"
#include "core/navigator.h"
#include "core/session_bootstrap.h"
#include "core/text_bounds.h"
#include "features/mine/mine_display.h"
#include "shared/api/dynamic_api.h"
#include "shared/api/user_service.h"
#include "shared/services/opener_service.h"
#include "shared/services/registry.h"
#include "shared/services/storage_service.h"
#include "shared/services/toast.h"
#include "shared/utils/log.h"

#include <QJSEngine>
#include <QPointer>
#include <QVariantMap>

namespace qvl {

namespace {
// Turns a caught exception's what() text, read as UTF-8, into the text that is logged or toasted.
QString errorText(const std::exception &e) { return QString::fromUtf8(e.what()); }
} // namespace

// ---------------------------------------------------------------- the controller

MineController::MineController(QObject *parent) : QObject(parent)
{
    // A post published from the feed's dialog joins the own list.
    connect(&OpenerService::instance(), &OpenerService::myPostsReloadRequested, this, &MineController::ownPostPublished);
    // The model asks this controller for each page by number; page 1 is a first load, later
    // numbers are further pages.
    _items.setPageFetcher([this](int page) { return fetchPage(page); });
    // The model's signals are re-emitted as this controller's property notifications.
    connect(&_items, &ListModelBase::countChanged, this, &MineController::itemsChanged);
    connect(&_items, &ListModelBase::loadingChanged, this, &MineController::loadingChanged);
    // The model has one loading signal for both the first page and further pages, so it feeds both
    // notifications.
    connect(&_items, &ListModelBase::loadingChanged, this, &MineController::loadingMoreChanged);
    connect(&_items, &ListModelBase::hasMoreChanged, this, &MineController::hasMoreChanged);
    connect(&_items, &ListModelBase::errorChanged, this, &MineController::errorChanged);
    // Each page of a list is kept for the list's next showing.
    connect(&_items, &ListModelBase::pageLoaded, this, [this] { _cache.insert(_tab, items()); });
}

// Calling onClose here cuts the session connection even when the view never called onClose.
MineController::~MineController() { onClose(); }

void MineController::onInit()
{
    // The handle is kept so onClose can disconnect it. The profile is read from the store first,
    // so _userId is known before loadProfileFromServer, which returns at once while it is 0.
    _sessionWorker = connect(&SessionEvents::instance(), &SessionEvents::generationChanged, this, &MineController::onGeneration);
    refreshProfile();
    loadProfileFromServer();
    load();
}

void MineController::onClose()
{
    disconnect(_sessionWorker);
    _sessionWorker = {};
}

void MineController::onGeneration()
{
    // Answers to the former session's requests still on their way are dropped when they arrive.
    ++_generation;
    // Without this, switchTab would restore the former user's lists from the cache.
    _cache.clear();
    _items.resetPages();
    _held = 0; // the former user's values
    refreshProfile();
    loadProfileFromServer();
    load();
}

// Emits the given signal only when the value actually changes; setFlag(_saving, true, …) while
// already saving emits nothing.
void MineController::setFlag(bool &field, bool value, void (MineController::*signal)())
{
    if (field == value)
        return;
    field = value;
    emit(this->*signal)();
}

QList<DynamicItem> MineController::items() const { return _items.posts(); }

QString MineController::avatar() const { return ImageAddress::loadable(_avatar); }

void MineController::refreshProfile()
{
    // On a storage failure the fields fall back to empty and 0 while _authLevel keeps its former
    // value; profileChanged is emitted either way.
    try {
        StorageService &s = StorageService::to();
        _nickname = s.userNickName().value_or(QString());
        _avatar = s.userAvatar().value_or(QString());
        _phone = s.userPhone().value_or(QString());
        _userId = s.userId().value_or(0);
        _authLevel = s.authLevel();
    } catch (const std::exception &e) {
        Log::line(QStringLiteral("⚠️ [MineController] 读本地资料失败（降级为空资料）: ") + errorText(e));
        _nickname.clear();
        _avatar.clear();
        _phone.clear();
        _userId = 0;
    }
    emit profileChanged();
}

QCoro::Task<void> MineController::loadProfileFromServer()
{
    if (_userId <= 0)
        co_return; // no user yet: the session's start loads it
    QPointer<MineController> self(this);
    // The generation captured here is compared once the profile answer arrives; a session change
    // while the request was out drops the answer.
    const int generation = _generation;
    _profileState = ProfileLoading;
    // Cleared when the request is sent: edits accepted while it is out set bits here, and the
    // checks below skip those rows. If saveSlogan succeeds mid-request, HeldSlogan is set and the
    // server's older slogan is ignored.
    _editedSinceAsked = 0;
    emit profileChanged();
    try {
        const std::optional<UserProfileInfo> profile = co_await UserService::getUserProfile(QString::number(_userId));
        if (!self || generation != _generation)
            co_return;
        if (!profile) {
            // The client logged why; the rows say that it failed rather than show a value.
            _profileState = ProfileFailed;
            emit profileChanged();
            co_return;
        }
        // The nickname and avatar replace the local ones only when non-blank, and each is written
        // to the store before the next step.
        if (const QString nick = profile->nickname.trimmed(); !nick.isEmpty()) {
            _nickname = nick;
            co_await StorageService::to().saveUserNickName(nick);
            if (!self)
                co_return;
        }
        if (const QString avatar = profile->avatar.trimmed(); !avatar.isEmpty()) {
            _avatar = avatar;
            co_await StorageService::to().saveUserAvatar(avatar);
            if (!self)
                co_return;
        }
        if (!(_editedSinceAsked & HeldSex))
            _sex = profile->sex;
        if (!(_editedSinceAsked & HeldBirthday))
            _birthday = profile->birthday;
        if (!(_editedSinceAsked & HeldSlogan))
            _slogan = profile->slogan;
        // All three rows now count as held, so sexText, birthdayText and sloganText show values
        // instead of the pending text.
        _held = HeldAll;
        _profileState = ProfileLoaded;
        emit profileChanged();
    } catch (const std::exception &e) {
        Log::line(QStringLiteral("⚠️ [MineController] 拉取服务端资料失败（降级为本地资料）: ") + errorText(e));
        // The failed state is shown only if the controller still exists and the session did not
        // change meanwhile.
        if (self && generation == _generation) {
            _profileState = ProfileFailed;
            emit profileChanged();
        }
    }
}

void MineController::reload()
{
    // The profile is asked for again only after a failure; this is not awaited, so the list load
    // starts at the same time.
    if (_profileState == ProfileFailed)
        loadProfileFromServer();
    load();
}

QCoro::Task<void> MineController::load()
{
    // A first page of this list on its way answers; one of another list is dropped, and this list's is
    // asked for once it is in.
    _items.reload();
    // Resolves once the model has finished this load, with or without success.
    co_await _items.untilSettled();
}

QCoro::Task<void> MineController::loadNextPage()
{
    _items.loadMore();
    co_await _items.untilSettled();
}

// A first-page failure goes to _heal, which reloads when the connection returns; a further page's
// failure is only logged. hasMore is a full page: 10 rows give true, 7 give false.
QCoro::Task<PostListModel::Page> MineController::fetchPage(int page)
{
    QPointer<MineController> self(this);
    try {
        // The failing form: a failure says why, and one on the way to the server heals on the return.
        const DynamicListResponse answer =
            co_await DynamicApi::require(DynamicApi::myDynamicList(page, MineDisplay::tabRequestType(_tab)));
        // A first page that arrives tells _heal the list loaded, so a return of the connection
        // does not reload it.
        if (self && page == 1)
            _heal.succeeded();
        co_return PostListModel::Page::of(answer.rows, answer.rows.size() >= kPageSize);
    } catch (const std::exception &e) {
        if (page > 1) {
            Log::line(QStringLiteral("⚠️ [MineController] loadMore: ") + errorText(e));
            co_return PostListModel::Page::failure();
        }
        if (self)
            _heal.failed(e);
        const QString text = DynamicApi::listFailureText(e, QStringLiteral("加载失败："));
        Log::line(QStringLiteral("⚠️ [MineController] ") + text);
        co_return PostListModel::Page::failure(text);
    }
}

// A cached list comes back with its page count rounded up: 23 rows give (23 + 9) / 10 = 3 pages,
// and hasMore is true because 23 ≥ 10.
QCoro::Task<void> MineController::switchTab(Tab tab)
{
    if (tab == _tab)
        co_return;
    _tab = tab;
    emit tabChanged();
    if (const auto it = _cache.constFind(tab); it != _cache.constEnd()) {
        const QList<DynamicItem> cached = *it;
        // The last load's error stays.
        _items.restorePages(cached, int((cached.size() + kPageSize - 1) / kPageSize), cached.size() >= kPageSize);
        co_return;
    }
    // Without a cached list, the former tab's rows are cleared so they do not show while this tab
    // loads.
    _items.resetPages();
    co_await load();
}

void MineController::ownPostPublished()
{
    // Dropping the posts tab's cache makes its next showing fetch again instead of restoring the
    // old rows.
    _cache.remove(Dynamic);
    if (_tab == Dynamic)
        load();
}

void MineController::showTab(int tab)
{
    // Values outside the Tab range coming from QML are ignored; the switch is not awaited.
    if (tab < Dynamic || tab > Liked)
        return;
    switchTab(Tab(tab));
}

QCoro::Task<void> MineController::deleteDynamic(DynamicItem post)
{
    QPointer<MineController> self(this);
    const bool ok = co_await DynamicApi::deleteDynamic(post.id);
    if (!self)
        co_return;
    if (!ok) {
        Toast::error(QStringLiteral("删除失败"));
        co_return;
    }
    // The row is removed locally and the cache for the current tab is rewritten, so a later switch
    // back restores the list without the deleted post.
    _items.removeRow(post.id);
    _cache.insert(_tab, items());
    Toast::success(QStringLiteral("已删除"));
}

void MineController::deletePost(qint64 id)
{
    // Only the user's own posts can be deleted.
    if (const DynamicItem *post = findPost(id); post && post->isSelf)
        deleteDynamic(*post);
}

QCoro::Task<void> MineController::toggleLike(DynamicItem post)
{
    QPointer<MineController> self(this);
    // The like call's result is not checked; the list is loaded again to show what the server now
    // holds.
    if (post.isLike)
        co_await DynamicApi::cancelLikeDynamic(post.id);
    else
        co_await DynamicApi::likeDynamic(post.id);
    if (self)
        co_await load();
}

QCoro::Task<void> MineController::toggleCollect(DynamicItem post)
{
    QPointer<MineController> self(this);
    // As with likes, the list is reloaded after the call whatever it returned.
    if (post.isCollect)
        co_await DynamicApi::uncollectDynamic(post.id);
    else
        co_await DynamicApi::collectDynamic(post.id);
    if (self)
        co_await load();
}

void MineController::likePost(qint64 id)
{
    if (const DynamicItem *post = findPost(id))
        toggleLike(*post);
}

void MineController::collectPost(qint64 id)
{
    if (const DynamicItem *post = findPost(id))
        toggleCollect(*post);
}

QCoro::Task<void> MineController::logout()
{
    // The session is torn down first, then the navigation stack is replaced by the login page.
    co_await SessionBootstrap::logout();
    Navigator::instance().replaceAll(QStringLiteral("/login"));
}

// ---------------------------------------------------------------- editors

void MineController::setNicknameInput(const QString &v)
{
    if (_nicknameInput != v) {
        _nicknameInput = v;
        emit nicknameInputChanged();
    }
}

void MineController::setBirthdayInput(const QString &v)
{
    if (_birthdayInput != v) {
        _birthdayInput = v;
        emit birthdayInputChanged();
    }
}

void MineController::setSloganInput(const QString &v)
{
    if (_sloganInput != v) {
        _sloganInput = v;
        emit sloganInputChanged();
    }
}

void MineController::editNickname(const QString &text)
{
    // If the cap changed nothing stored but cut the typed text (nickname already at 8 characters
    // and a 9th typed), the signal is emitted anyway so the field shows the kept text again.
    const QString kept = MineDisplay::capEdit(_nicknameInput, text, MineDisplay::kMaxNickname);
    if (kept != _nicknameInput)
        setNicknameInput(kept);
    else if (kept != text)
        emit nicknameInputChanged();
}

void MineController::editSlogan(const QString &text)
{
    // Same capping rule as editNickname, with the signature's limit.
    const QString kept = MineDisplay::capEdit(_sloganInput, text, MineDisplay::kMaxSlogan);
    if (kept != _sloganInput)
        setSloganInput(kept);
    else if (kept != text)
        emit sloganInputChanged();
}

void MineController::prepareEditNickname() { setNicknameInput(_nickname); }

void MineController::prepareEditSlogan() { setSloganInput(_slogan); }

void MineController::prepareEditBirthday()
{
    // The "未设置" display text becomes an empty input, so the editor starts blank.
    const QString text = MineDisplay::birthdayText(_birthday);
    setBirthdayInput(text == QLatin1String("未设置") ? QString() : text);
}

// A non-empty validation text is toasted and stops the save before the saving flag is raised. The
// flag is cleared on every path that ends with the controller still alive.
QCoro::Task<bool> MineController::saveText(QString validation, QString value, bool slogan)
{
    if (!validation.isEmpty()) {
        Toast::error(validation);
        co_return false;
    }
    QPointer<MineController> self(this);
    setFlag(_saving, true, &MineController::savingChanged);
    bool result = false;
    try {
        // Callers pass the trimmed input; the slogan flag chooses which backend update is called.
        const bool ok = slogan ? co_await UserService::updateSlogan(value) : co_await UserService::updateNickName(value);
        if (!self)
            co_return false;
        if (!ok) {
            Toast::error(QStringLiteral("保存失败，请稍后重试"));
        } else {
            if (slogan) {
                _slogan = value;
                holdEdit(HeldSlogan);
            } else {
                // The nickname is not one of the held rows; it is written to the store before it
                // is shown.
                co_await StorageService::to().saveUserNickName(value);
                if (!self)
                    co_return false;
                _nickname = value;
            }
            emit profileChanged();
            Toast::success(QStringLiteral("已保存"));
            result = true;
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return false;
        Toast::error(QStringLiteral("保存失败：") + errorText(e));
    }
    setFlag(_saving, false, &MineController::savingChanged);
    co_return result;
}

QCoro::Task<bool> MineController::saveNickname()
{
    return saveText(MineDisplay::validateNickname(_nicknameInput), _nicknameInput.trimmed(), false);
}

QCoro::Task<bool> MineController::saveSlogan()
{
    return saveText(MineDisplay::validateSlogan(_sloganInput), _sloganInput.trimmed(), true);
}

QCoro::Task<bool> MineController::saveBirthday()
{
    // Input that parseBirthdayInput cannot read as a month-day is rejected before anything is
    // sent.
    const std::optional<QString> value = MineDisplay::parseBirthdayInput(_birthdayInput);
    if (!value) {
        Toast::error(QStringLiteral("请输入有效月-日（如 08-06）"));
        co_return false;
    }
    QPointer<MineController> self(this);
    setFlag(_saving, true, &MineController::savingChanged);
    bool result = false;
    try {
        const bool ok = co_await UserService::updateBirthday(*value);
        if (!self)
            co_return false;
        if (!ok) {
            Toast::error(QStringLiteral("保存失败，请稍后重试"));
        } else {
            _birthday = *value;
            holdEdit(HeldBirthday);
            emit profileChanged();
            Toast::success(QStringLiteral("已保存"));
            result = true;
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return false;
        Toast::error(QStringLiteral("保存失败：") + errorText(e));
    }
    setFlag(_saving, false, &MineController::savingChanged);
    co_return result;
}

QCoro::Task<bool> MineController::saveGender(QString code)
{
    // perfectInfoDetailed sends the nickname along with the gender code, so a blank nickname stops
    // the save.
    const QString nick = _nickname.trimmed();
    if (nick.isEmpty()) {
        Toast::error(QStringLiteral("请先设置昵称"));
        co_return false;
    }
    QPointer<MineController> self(this);
    setFlag(_saving, true, &MineController::savingChanged);
    bool result = false;
    try {
        const BaseResponse answer = co_await UserService::perfectInfoDetailed(nick, code);
        if (!self)
            co_return false;
        if (answer.code != 200) {
            // The backend's trimmed message is toasted when present, else a generic retry text.
            const QString msg = answer.msg.value_or(QString()).trimmed();
            Toast::error(msg.isEmpty() ? QStringLiteral("保存失败，请稍后重试") : msg);
        } else {
            _sex = code;
            holdEdit(HeldSex);
            emit profileChanged();
            Toast::success(QStringLiteral("已保存"));
            result = true;
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return false;
        Toast::error(QStringLiteral("保存失败：") + errorText(e));
    }
    setFlag(_saving, false, &MineController::savingChanged);
    co_return result;
}

// The bit goes into both sets: _held makes the row show the value, and _editedSinceAsked keeps a
// profile answer that is still on its way from replacing it.
void MineController::holdEdit(Held field)
{
    _held |= field;
    _editedSinceAsked |= field;
    // The backend answers again: the rows still failed ask for the profile once more.
    if (_profileState == ProfileFailed)
        loadProfileFromServer();
}

void MineController::save(const QString &editor, const QString &genderCode)
{
    // One save at a time: a second Enter or click while the first runs would send the edit twice.
    if (_saving)
        return;
    // The lambda coroutine gets a QPointer copy, so save returns at once and saved is emitted only
    // if the controller still exists. An unknown editor name emits saved with false.
    [](QPointer<MineController> self, QString editor, QString code) -> QCoro::Task<void> {
        bool ok = false;
        if (editor == QLatin1String("nickname"))
            ok = co_await self->saveNickname();
        else if (editor == QLatin1String("slogan"))
            ok = co_await self->saveSlogan();
        else if (editor == QLatin1String("birthday"))
            ok = co_await self->saveBirthday();
        else if (editor == QLatin1String("gender"))
            ok = co_await self->saveGender(code);
        if (self)
            emit self->saved(editor, ok);
    }(QPointer<MineController>(this), editor, genderCode);
}

// ---------------------------------------------------------------- texts

int MineController::nicknameCount() const { return MineDisplay::_codePoints(_nicknameInput.trimmed()); }

int MineController::sloganCount() const { return MineDisplay::_codePoints(_sloganInput.trimmed()); }

QString MineController::emptyText() const { return MineDisplay::tabEmptyText(_tab); }

QString MineController::currentSex() const
{
    // A blank sex code reads as "0".
    const QString s = _sex.trimmed();
    return s.isEmpty() ? QStringLiteral("0") : s;
}

QString MineController::maskedPhone() const { return MineDisplay::maskPhone(_phone); }

QString MineController::displayName() const { return TextBounds::line(MineDisplay::displayName(_nickname, _userId)); }

QString MineController::authText() const { return MineDisplay::authText(_authLevel); }

QString MineController::pendingOr(Held field, const QString &value) const
{
    // A held row shows its value; otherwise the pending text, which differs for a failed profile
    // and for one still loading.
    return (_held & field) ? value : MineDisplay::profilePendingText(_profileState == ProfileFailed);
}

QString MineController::sexText() const { return pendingOr(HeldSex, MineDisplay::sexText(_sex)); }

QString MineController::birthdayText() const { return pendingOr(HeldBirthday, MineDisplay::birthdayText(_birthday)); }

QString MineController::sloganText() const { return pendingOr(HeldSlogan, TextBounds::line(MineDisplay::sloganText(_slogan))); }

QString MineController::failureWhat() const { return MineDisplay::tabFailureWhat(_tab); }

QVariantList MineController::genderChoices()
{
    QVariantList out;
    // The chips come in the order 1, 2, 0, each labelled by sexText of its code.
    for (const char *code : {"1", "2", "0"})
        out << QVariantMap{{QStringLiteral("label"), MineDisplay::sexText(QString::fromLatin1(code))},
                           {QStringLiteral("code"), QString::fromLatin1(code)}};
    return out;
}

QStringList MineController::tabLabels() const
{
    return {MineDisplay::tabLabel(Dynamic), MineDisplay::tabLabel(Collect), MineDisplay::tabLabel(Liked)};
}

QString MineController::versionText() const { return MineDisplay::versionText(AppEnv::isDev()); }

// ---------------------------------------------------------------- the page's lookup

MineControllers *MineControllers::create(QQmlEngine *, QJSEngine *)
{
    // One instance for the whole process; C++ ownership keeps the QML engine from deleting it.
    static MineControllers *instance = new MineControllers;
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

MineController *MineControllers::mine()
{
    // The controller is created and registered on the first ask, and onInit runs only then; later
    // calls return the registered one.
    if (auto *c = Registry::find<MineController>())
        return c;
    auto *c = Registry::put(new MineController);
    QJSEngine::setObjectOwnership(c, QJSEngine::CppOwnership);
    c->onInit();
    return c;
}

} // namespace qvl
