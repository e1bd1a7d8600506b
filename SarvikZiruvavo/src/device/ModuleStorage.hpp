// What a module keeps in its own file system, as its worker reaches it: the
// noise maps of the Osprey family (load, store, delete) and the crash dump
// the firmware leaves after a fault (written to a file on disk, then deleted
// on the module).
//
// A piece of the worker (SarvikDevice), on the worker's thread, over the
// worker's connection. The crash-dump calls open the connection when it is
// closed and leave their failure in the connection's error text; the noise
// map calls need an open connection and log their failures.
#pragma once

#include <QString>

class ModuleConnection;

class ModuleStorage {
public:
    explicit ModuleStorage(ModuleConnection& connection);

    bool loadNoiseMap();
    bool storeNoiseMap();
    bool deleteNoiseMap();
    // Writes the module's crash dump, byte for byte, to the file; a dump that
    // could not be written whole leaves no file.
    bool storeCrashDumpToDisk(const QString& fileName);
    bool deleteCrashDumpOnModule();

private:
    bool fetchCrashDump(const QString& fileName);

    ModuleConnection& m_connection;
};
