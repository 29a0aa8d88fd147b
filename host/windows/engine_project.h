// The engine project: where the application module and its data lie, and the entry-point arguments.
#pragma once

#include <string>
#include <vector>

#include "qvl_engine.h"

class EngineProject {
public:
    // Paths are relative to the executable's folder; the engine resolves them.
    explicit EngineProject(const std::string &data_folder)
        : assets_path_(data_folder + "\\assets"), icu_data_path_(data_folder + "\\icudtl.dat"),
          module_path_(data_folder + "\\app.so")
    {
    }

    void set_entrypoint_arguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }
    const std::vector<std::string> &entrypoint_arguments() const { return arguments_; }

    const std::string &assets_path() const { return assets_path_; }
    const std::string &icu_data_path() const { return icu_data_path_; }
    const std::string &module_path() const { return module_path_; }

    // The engine's own copy; the caller destroys it with QvlEngineProjectDestroy.
    QvlEngineProjectRef CreateEngineProject() const
    {
        QvlEngineProjectProperties properties{};
        properties.struct_size = sizeof(properties);
        properties.assets_path = assets_path_.c_str();
        properties.icu_data_path = icu_data_path_.c_str();
        properties.aot_library_path = module_path_.c_str();
        QvlEngineProjectRef project = QvlEngineProjectCreate(&properties);
        if (project == nullptr)
            return nullptr;
        std::vector<const char *> argv;
        argv.reserve(arguments_.size());
        for (const std::string &argument : arguments_)
            argv.push_back(argument.c_str());
        QvlEngineProjectSetEntrypointArguments(project, static_cast<int>(argv.size()), argv.data());
        return project;
    }

private:
    std::string assets_path_;
    std::string icu_data_path_;
    std::string module_path_;
    std::vector<std::string> arguments_;
};
