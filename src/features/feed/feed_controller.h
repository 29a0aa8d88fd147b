// The feed tab: four lists with paging, the selected post with its comments, likes and collections.
#pragma once

#include <QObject>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

#include "shared/models/dynamic_model.h"

namespace qvl {

class FeedController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("found or created through the registry")
public:
    explicit FeedController(QObject *parent = nullptr);

    // Shows a post found elsewhere (search, notices) in the detail pane.
    QCoro::Task<void> open(DynamicItem post);
};

} // namespace qvl
