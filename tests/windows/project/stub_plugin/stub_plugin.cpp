// A plug-in library standing in for one of the eight: its registration function records the plug-in and
// the registrar's name in the test report. Built once per plug-in with QVL_STUB_REGISTER (the function's
// name) and QVL_STUB_LABEL (the plug-in's role).
#include "qvl_engine.h"

#include <string>

#include "test_report.h"

extern "C" __declspec(dllexport) void QVL_STUB_REGISTER(QvlPluginRegistrarRef registrar)
{
    qvl_test::AppendReportLine(std::string("plugin ") + QVL_STUB_LABEL + " registrar=" +
                               QvlPluginRegistrarGetName(registrar));
}
