// The points mall's catalogue. These calls apply no envelope test and let failures through (logged first):
// the mall shows them.
#pragma once

#include "shared/models/product_models.h"

#include <optional>

#include <QCoro/QCoroTask>

namespace qvl {

class ProductApi {
public:
    static constexpr int kPageSize = 20;
    // pageNum counts from 1; a category of 0 or none is not sent; the name is always sent.
    static QCoro::Task<ProductListResponse> getProducts(std::optional<qint64> categoryId, QString name, int pageNum);
    static QCoro::Task<CategoryListResponse> getCategoryList();
    static QCoro::Task<ProductDetailResponse> getProductDetail(qint64 productId);
};

} // namespace qvl
