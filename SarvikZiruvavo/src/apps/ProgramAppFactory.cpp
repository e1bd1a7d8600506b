/*
 * Turns one application bit into a new application owned by the given Device, and gives it the
 * factory's sleep-analysis plug-in. create picks the class by an exact bit value, and
 * createApplication wraps create so that every application it makes gets the plug-in.
 */
#include "ProgramAppFactory.hpp"

#include "apps/AdultRespirationApp.hpp"
#include "apps/AdultRespirationLoMemApp.hpp"
#include "apps/BabyRespirationApp.hpp"
#include "apps/BabyRespirationLoMemApp.hpp"
#include "apps/BasebandApp.hpp"
#include "apps/DaxApp.hpp"
#include "apps/PresenceApp.hpp"
#include "apps/RespirationApp.hpp"
#include "apps/SleepApp.hpp"

ProgramAppFactory::ProgramAppFactory(const SleepAnalysisPlugin* sleepAnalysis)
    : m_sleepAnalysis(sleepAnalysis)
{ }

DeviceApp* ProgramAppFactory::createApplication(quint32 applicationBit, Device& device) const
{
    DeviceApp* application = create(applicationBit, device);
    // An unknown bit gives nullptr, so the plug-in is set only on an application that was made.
    if (application)
        application->setSleepAnalysisPlugin(m_sleepAnalysis);
    return application;
}

DeviceApp* ProgramAppFactory::create(quint32 applicationBit, Device& device) const
{
    // The cases compare whole values, so a mask with two bits set, such as 0x12, makes nothing.
    switch (applicationBit) {
    case 0x2:
        return new RespirationApp(&device);
    case 0x8:
        return new SleepApp(&device);
    case 0x10:
        return new PresenceApp(&device);
    case 0x20:
        return new AdultRespirationApp(&device);
    case 0x40:
        return new BabyRespirationApp(&device);
    case 0x80:
        return new BasebandApp(&device);
    case 0x100:
        return new DaxApp(&device);
    case 0x200:
        return new AdultRespirationLoMemApp(&device);
    case 0x400:
        return new BabyRespirationLoMemApp(&device);
    default:
        return nullptr;
    }
}
