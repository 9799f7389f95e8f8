/*
 * Hands every message straight to the engine log, one level per method.
 */
#include "Logger/Logger.h"

#include "engine/Log.h"

void Logger::LogInfo(std::string_view message) { engine::Log::Info(message); }
void Logger::LogWarning(std::string_view message) { engine::Log::Warning(message); }
void Logger::LogError(std::string_view message) { engine::Log::Error(message); }
