#pragma once

#include "engine/files/ClickLibrary.h"

#include <juce_core/juce_core.h>

#include <optional>

// The preset and user-click listings in menu order (MenuContents::orderForMenu); a listing that
// has not changed since the scanner last handed it back under the same ticket is left out.
struct MenuListings
{
    std::optional<juce::StringArray> presets;
    std::optional<UserClickListing> userClicks;
    int ticket = 0; // as the request gave it
};

// Walks the preset folders and the Clicks folder on a thread of its own, so that a rescan of a
// large click library never holds up the window: the message thread only hands the folders over
// and later takes back the sorted listings that changed. The ticket of a request tells the
// scanner what the asker already holds: the listings last handed back under the same ticket.
class ListingScanner : private juce::Thread
{
public:
    ListingScanner();
    // Ends a walk under way at its next file and waits for the thread.
    ~ListingScanner() override;

    // Message thread: walks these folders next. A walk asked for earlier and not yet begun is
    // replaced; one under way finishes first.
    void requestScan(const juce::File& userPresetFolder, const juce::File& factoryPresetFolder,
                     const juce::File& clicksFolder, int ticket);
    // The same for the user preset folder of a maker folder and its Clicks folder, which the walk
    // first makes ready (prepareUserPresetFolder: a legacy folder is brought over, folders made).
    void requestScanOfUserFolders(const juce::File& makerFolder, const juce::File& factoryPresetFolder, int ticket);

    // Message thread: what the walks that finished since the last call found changed, if anything.
    std::optional<MenuListings> takeListings();

    // Whether a walk is asked for or under way.
    bool isScanning() const;

private:
    struct Folders
    {
        juce::File userPresets, factoryPresets, clicks;
        int ticket;
        juce::File makerToReady; // when set, the user folders are its own, made ready first
    };

    void run() override;
    void walk(Folders folders);
    // The walk's findings less what the asker holds already, merged with findings not yet taken.
    void handBack(juce::StringArray presets, UserClickListing userClicks, int ticket);

    juce::CriticalSection lock; // guards the three members below, held only to move them
    std::optional<Folders> request;
    std::optional<MenuListings> listings;
    bool walking = false;

    // The scanner thread's own: the listings last handed back, and under which ticket.
    juce::StringArray handedPresets;
    UserClickListing handedUserClicks;
    std::optional<int> handedTicket;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ListingScanner)
};
