// The publish dialog's lists: the picked images and the topic chips.
#pragma once

#include "shared/models/dynamic_model.h"
#include "shared/models/list_model.h"

#include <QString>
#include <qqmlintegration.h>

namespace qvl {

// The picked images, in the order picked, keyed by their path.
class PublishImageListModel : public ListModel<QString, QString> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by PublishController")
public:
    enum Role { PathRole = FirstRecordRole, SourceRole };
    Q_ENUM(Role)
    using ListModel::ListModel;

protected:
    QString keyOf(const QString &path) const override { return path; }
    QVariant roleData(const QString &path, int role) const override;
    QHash<int, QByteArray> recordRoleNames() const override;
};

// The topic chips under the search field: the first 12 results.
class PublishTopicListModel : public ListModel<Topic, QString> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by PublishController")
public:
    enum Role { LabelRole = FirstRecordRole, TopicKeyRole };
    Q_ENUM(Role)
    using ListModel::ListModel;
    static QString keyFor(const Topic &topic);

protected:
    QString keyOf(const Topic &topic) const override { return keyFor(topic); }
    QVariant roleData(const Topic &topic, int role) const override;
    QHash<int, QByteArray> recordRoleNames() const override;
};

} // namespace qvl
