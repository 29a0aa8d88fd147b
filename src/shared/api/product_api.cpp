/*
 * Implements ProductApi's reads so that failures are logged and then passed on to the caller,
 * never swallowed. Each call builds one GET request and hands the answer straight to a model's
 * fromJson, with no check of its code. loggedThrough is the shared wrapper. objectOrEmpty makes
 * sure the readers receive an object even when the answer is something else.
 */
#include "product_api.h"

#include "api_call.h"

namespace qvl {

namespace {

// Logs the failure with the operation's line, then lets it through: a record its reader refuses as
// MalformedAnswer (the reader's detail, which names the key, stays in the log), any other unchanged.
template <class T, class F> QCoro::Task<T> loggedThrough(QString logPrefix, F body)
{
    // The failure is held as an exception_ptr so the log line can be written after the catch
    // blocks, and the same failure rethrown afterwards.
    std::exception_ptr failure;
    QString error;
    try {
        T result = co_await body();
        co_return result;
    } catch (const JsonError &e) {
        // A reader's JsonError is replaced by a fresh MalformedAnswer, so callers see only
        // MalformedAnswer. The reader's detail survives only in the log line.
        failure = std::make_exception_ptr(MalformedAnswer());
        error = MalformedAnswer::text() + QStringLiteral(": ") + ApiCall::errorText(e);
    } catch (const std::exception &e) {
        failure = std::current_exception();
        error = ApiCall::errorText(e);
    }
    Log::line(logPrefix + error);
    // Rethrown after logging, so every caller must handle the failure itself.
    std::rethrow_exception(failure);
}

const Json &objectOrEmpty(const Json &body)
{
    // A function-local static, so the reference returned below stays valid for the whole program.
    static const Json empty = Json::object();
    // For example, an answer that is an array or null reaches the readers as {}.
    return body.is_object() ? body : empty;
}

} // namespace

QCoro::Task<ProductListResponse> ProductApi::getProducts(std::optional<qint64> categoryId, QString name, int pageNum)
{
    return loggedThrough<ProductListResponse>(QString::fromUtf8("[ProductApi] getProducts error: "),
                                              [categoryId, name, pageNum]() -> QCoro::Task<ProductListResponse> {
        const QString path = QString::fromUtf8("/app/product/productList");
        Query query;
        query.append(qMakePair(QString::fromUtf8("pageNum"), QString::number(pageNum)));
        query.append(qMakePair(QString::fromUtf8("pageSize"), QString::number(kPageSize)));
        // The name is always sent, even when it is empty.
        query.append(qMakePair(QString::fromUtf8("name"), name));
        query.append(qMakePair(QString::fromUtf8("sort"), QString::fromUtf8("default")));
        // A category id of 0 or below is left out, the same as having none.
        if (categoryId && *categoryId > 0)
            query.append(qMakePair(QString::fromUtf8("categoryId"), QString::number(*categoryId)));
        const Json body = co_await ApiCall::get(path, query);
        co_return ProductListResponse::fromJson(objectOrEmpty(body));
    });
}

QCoro::Task<CategoryListResponse> ProductApi::getCategoryList()
{
    return loggedThrough<CategoryListResponse>(QString::fromUtf8("[ProductApi] getCategoryList error: "), []() -> QCoro::Task<CategoryListResponse> {
        const QString path = QString::fromUtf8("/app/product/category");
        const Json body = co_await ApiCall::get(path);
        co_return CategoryListResponse::fromJson(objectOrEmpty(body));
    });
}

QCoro::Task<ProductDetailResponse> ProductApi::getProductDetail(qint64 productId)
{
    return loggedThrough<ProductDetailResponse>(QString::fromUtf8("[ProductApi] getProductDetail error: "),
                                                [productId]() -> QCoro::Task<ProductDetailResponse> {
        const QString path = QString::fromUtf8("/app/product/detail");
        Query query;
        query.append(qMakePair(QString::fromUtf8("id"), QString::number(productId)));
        const Json body = co_await ApiCall::get(path, query);
        co_return ProductDetailResponse::fromJson(objectOrEmpty(body));
    });
}

} // namespace qvl
