// The draft of a new post and its publishing: text, up to nine images uploaded through object storage,
// at most one topic found by searching, and the anonymous switch. The draft outlives the dialog.
#pragma once

#include "features/feed/publish_list_models.h"
#include "shared/models/dynamic_model.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

namespace qvl {

class PublishController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("found or created through the registry")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY draftChanged)
    Q_PROPERTY(qvl::PublishImageListModel *images READ imageModel CONSTANT)
    Q_PROPERTY(int imageCount READ imageCount NOTIFY draftChanged)
    Q_PROPERTY(bool canAddImage READ canAddImage NOTIFY draftChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY draftChanged)
    Q_PROPERTY(bool canPublish READ canPublish NOTIFY draftChanged)
    Q_PROPERTY(qvl::PublishTopicListModel *topicResults READ topicModel CONSTANT)
    Q_PROPERTY(bool hasTopic READ hasTopic NOTIFY topicChanged)
    Q_PROPERTY(QString topicLabel READ topicLabel NOTIFY topicChanged)
    Q_PROPERTY(bool topicsLoading READ topicsLoading NOTIFY topicsLoadingChanged)
    Q_PROPERTY(bool anonymous READ anonymous WRITE setAnonymous NOTIFY anonymousChanged)
    Q_PROPERTY(bool publishing READ publishing NOTIFY draftChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
public:
    static constexpr int kShownTopics = 12;

    explicit PublishController(QObject *parent = nullptr);
    ~PublishController() override;

    QString text() const { return _text; }
    void setText(const QString &text);
    QStringList images() const { return _images; }
    PublishImageListModel *imageModel() const { return _imageModel; }
    int imageCount() const { return int(_images.size()); }
    bool canAddImage() const { return _images.size() < 9; }
    // "<n>/2000", n in characters as the field counts them.
    QString counterText() const;
    bool canPublish() const;
    QList<Topic> topicResults() const { return _topicResults; }
    PublishTopicListModel *topicModel() const { return _topicModel; }
    std::optional<Topic> chosenTopic() const { return _chosenTopic; }
    bool hasTopic() const { return _chosenTopic.has_value(); }
    QString topicLabel() const;
    bool topicsLoading() const { return _topicsLoading; }
    bool anonymous() const { return _anonymous; }
    void setAnonymous(bool on);
    bool publishing() const { return _publishing; }
    QString error() const { return _error; }

    // The system's file dialog, several images at once.
    QCoro::Task<void> pickImages();
    // What a pick adds: the present, non-empty paths not yet picked, in order; beyond 9 the first 9 stay.
    void addImages(const QStringList &paths);
    Q_INVOKABLE void removeImage(const QString &path);
    void chooseTopic(std::optional<Topic> topic);
    // Chooses the listed result of that key; "" chooses none.
    Q_INVOKABLE void chooseTopicByKey(const QString &key);
    // Each change of the search field searches at once; only the latest query's answer is applied.
    QCoro::Task<void> searchTopics(QString keyword);
    // Completes with true on success; a failed upload posts nothing and keeps the draft.
    QCoro::Task<bool> publish();
    void _reset();

    // The field's limit: 2000 characters as the user perceives them (a surrogate pair is one).
    Q_INVOKABLE QString limitText(const QString &text) const;
    Q_INVOKABLE void pick() { pickImages(); }
    Q_INVOKABLE void search(const QString &keyword) { searchTopics(keyword); }
    // Runs publish(); published() follows a success.
    Q_INVOKABLE void submit();

signals:
    void draftChanged();
    void topicChanged();
    void topicsLoadingChanged();
    void anonymousChanged();
    void errorChanged();
    void published();

private:
    void setImages(const QStringList &images);
    void setTopicResults(const QList<Topic> &topics);
    void setError(const QString &text);
    void setPublishing(bool on);

    QString _text;
    QStringList _images;
    PublishImageListModel *_imageModel = nullptr;
    QList<Topic> _topicResults;
    PublishTopicListModel *_topicModel = nullptr;
    std::optional<Topic> _chosenTopic;
    bool _topicsLoading = false;
    bool _anonymous = false;
    bool _publishing = false;
    QString _error;
    quint64 _topicQuery = 0;
    // The running publish's stop mark; a new one per publish.
    std::shared_ptr<bool> _cancelled;
    QMetaObject::Connection _sessionWorker;
};

} // namespace qvl
