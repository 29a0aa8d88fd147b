/*
 * Supplies the role data and QML role names of the two publish-dialog lists: each picked image
 * exposes its path and a local-file URL for its thumbnail, and each topic exposes a "#"-prefixed
 * label and a string key used to choose it.
 */
#include "publish_list_models.h"

#include <QUrl>

namespace qvl {

QVariant PublishImageListModel::roleData(const QString &path, int role) const
{
    switch (role) {
    case PathRole:
        return path;
    case SourceRole:
        // A file the user picked on this computer: its thumbnail is read from disk.
        return QUrl::fromLocalFile(path);
    default:
        return {};
    }
}

QHash<int, QByteArray> PublishImageListModel::recordRoleNames() const
{
    return {{PathRole, QByteArrayLiteral("path")}, {SourceRole, QByteArrayLiteral("source")}};
}

// Prefers the numeric id, e.g. id 7 gives "id:7"; a topic without one is keyed by its untrimmed
// name, and by "name:" alone when it has no name.
QString PublishTopicListModel::keyFor(const Topic &topic)
{
    return topic.id ? QStringLiteral("id:") + QString::number(*topic.id) : QStringLiteral("name:") + topic.name.value_or(QString());
}

QVariant PublishTopicListModel::roleData(const Topic &topic, int role) const
{
    switch (role) {
    case LabelRole:
        return QStringLiteral("#") + topic.name.value_or(QString()).trimmed();
    case TopicKeyRole:
        return keyFor(topic);
    default:
        return {};
    }
}

QHash<int, QByteArray> PublishTopicListModel::recordRoleNames() const
{
    return {{LabelRole, QByteArrayLiteral("label")}, {TopicKeyRole, QByteArrayLiteral("topicKey")}};
}

} // namespace qvl
