#pragma once

#include "tests/standins/mediaengine/EngineControl.h"
#include "tests/standins/mediaengine/Recording.h"

namespace Pelora::Testing {

// While this object lives, every media engine that its thread creates is a stand-in. A class
// registration belongs to an apartment, so make it on the thread that opens the players; that thread
// stays in its apartment, single-threaded unless it had one, until the object goes.
//
// A URL is looked up among the served recordings, then offered to the locally registered handlers
// (SourceResolver.h), then to the system's. What the system decodes of a small file is recorded once
// and kept, so that Wine's sources take no part in seeks, loops and repeated opens.
class StandInMediaEngines {
public:
    explicit StandInMediaEngines(const EngineConditions& conditions = {});
    ~StandInMediaEngines();
    StandInMediaEngines(const StandInMediaEngines&) = delete;
    StandInMediaEngines& operator=(const StandInMediaEngines&) = delete;

    // For the engines made from now on.
    EngineConditions& Conditions();
    void Serve(const std::wstring& url, Recording recording);

    // Throws when no engine has been made.
    EngineControl Latest() const;
    // Stand-in engines of this process that have not been released.
    static int CountAlive();

private:
    class Factory;

    bool isApartmentOurs_;
    ComPtr<Factory> factory_;
    DWORD registration_ = 0;
};

}  // namespace Pelora::Testing
