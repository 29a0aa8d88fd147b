/*
 * Relays ConnectionReturn's returned signal as restored, and the destructor drops that connection.
 */
#include "core/connection_watch.h"

#include "shared/services/connection_return.h"

namespace qvl {

ConnectionWatch::ConnectionWatch(QObject *parent) : QObject(parent)
{
    _return = connect(&ConnectionReturn::findOrCreate(), &ConnectionReturn::returned, this, &ConnectionWatch::restored);
}

ConnectionWatch::~ConnectionWatch() { disconnect(_return); }

} // namespace qvl
