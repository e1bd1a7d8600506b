/*
 * Searches for the plug-in only while none is loaded, so a failed search is repeated on a later
 * call.
 */
#include "SleepAnalysisPlugin.hpp"

#include "apps/SleepAnalysisPluginLoader.hpp"

bool SleepAnalysisPlugin::load(const QString& programDirectory)
{
    if (!m_analysis)
        m_analysis = SleepAnalysisPluginLoader::load(programDirectory).analysis;
    return m_analysis != nullptr;
}
