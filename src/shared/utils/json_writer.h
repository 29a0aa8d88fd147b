// Writing the optional fields of a record: a value that is not there is written as null.
#pragma once

#include "shared/utils/iso_time.h"

#include <QString>
#include <optional>

#include <nlohmann/json.hpp>

namespace qvl {

using Json = nlohmann::ordered_json;

inline Json jsonText(const QString &v) { return Json(v.toStdString()); }
inline Json optInt(const std::optional<qint64> &v) { return v ? Json(*v) : Json(); }
inline Json optNum(const std::optional<double> &v) { return v ? Json(*v) : Json(); }
inline Json optText(const std::optional<QString> &v) { return v ? Json(v->toStdString()) : Json(); }
// An instant in the form it was read in: UTC with "Z" when it named a zone, local time otherwise.
inline Json optDate(const std::optional<IsoInstant> &v) { return v ? Json(IsoTime::write(*v).toStdString()) : Json(); }

} // namespace qvl
