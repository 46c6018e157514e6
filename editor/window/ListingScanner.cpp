/*
 * Lists presets and user clicks on a thread that starts in the constructor and sleeps until a
 * request comes. The message thread stores a Folders request under the lock and notifies. run
 * takes the request, marks walking and walks, then clears walking, so isScanning stays true from
 * the request to the end of the walk. handBack compares each listing with the one last handed back
 * under the same ticket and posts only the changed ones, which takeListings collects.
 */
#include "editor/window/ListingScanner.h"

#include "editor/window/MenuContents.h"
#include "engine/files/ClickLibrary.h"
#include "engine/files/Presets.h"

ListingScanner::ListingScanner() : juce::Thread("Vellmor folder listings")
{
    startThread();
}

ListingScanner::~ListingScanner()
{
    // The walk asks threadShouldExit before every file, so the wait is short.
    signalThreadShouldExit();
    notify();
    // A timeout of -1 waits as long as needed; the notify before it wakes a thread parked in
    // wait(-1).
    stopThread(-1);
}

void ListingScanner::requestScan(const juce::File& userPresetFolder, const juce::File& factoryPresetFolder,
                                 const juce::File& clicksFolder, int ticket)
{
    {
        const juce::ScopedLock sl(lock);
        request = Folders { userPresetFolder, factoryPresetFolder, clicksFolder, ticket, {} };
    }
    notify();
}

void ListingScanner::requestScanOfUserFolders(const juce::File& makerFolder, const juce::File& factoryPresetFolder,
                                              int ticket)
{
    {
        const juce::ScopedLock sl(lock);
        request = Folders { {}, factoryPresetFolder, {}, ticket, makerFolder };
    }
    notify();
}

std::optional<MenuListings> ListingScanner::takeListings()
{
    const juce::ScopedLock sl(lock);
    return std::exchange(listings, std::nullopt);
}

bool ListingScanner::isScanning() const
{
    const juce::ScopedLock sl(lock);
    return walking || request.has_value();
}

void ListingScanner::run()
{
    while (!threadShouldExit())
    {
        std::optional<Folders> folders;
        {
            const juce::ScopedLock sl(lock);
            folders = std::exchange(request, std::nullopt);
            // Set in the same locked step as taking the request, so isScanning never sees neither
            // a request nor a walk while one is starting.
            walking = folders.has_value();
        }
        if (!folders.has_value())
        {
            wait(-1);
            continue;
        }

        walk(std::move(*folders));

        const juce::ScopedLock sl(lock);
        walking = false;
    }
}

void ListingScanner::walk(Folders folders)
{
    // An empty makerToReady marks a plain requestScan. requestScanOfUserFolders leaves userPresets
    // and clicks empty for this step to fill.
    if (folders.makerToReady != juce::File())
    {
        folders.userPresets = prepareUserPresetFolder(folders.makerToReady);
        folders.clicks = getClicksFolderIn(folders.userPresets);
    }

    const auto stop = [this] { return threadShouldExit(); };
    auto presets = MenuContents::orderForMenu(listPresetsIn(folders.userPresets, folders.factoryPresets, stop));
    auto userClicks = MenuContents::orderForMenu(listUserClicksIn(folders.clicks, stop));
    // A walk cut short by exit hands back nothing, since its listings may be partial.
    if (!threadShouldExit())
        handBack(std::move(presets), std::move(userClicks), folders.ticket);
}

void ListingScanner::handBack(juce::StringArray presets, UserClickListing userClicks, int ticket)
{
    // Comparing thousands of names is the walk's work, not the window's.
    const bool sameTicket = handedTicket == ticket;
    MenuListings found;
    found.ticket = ticket;
    if (!sameTicket || presets != handedPresets)
        found.presets = presets;
    if (!sameTicket || userClicks != handedUserClicks)
        found.userClicks = userClicks;
    handedPresets = std::move(presets);
    handedUserClicks = std::move(userClicks);
    handedTicket = ticket;

    // For example, with the same ticket, unchanged presets and changed clicks, only userClicks is
    // set; with both unchanged, nothing is posted.
    if (!found.presets.has_value() && !found.userClicks.has_value())
        return;

    const juce::ScopedLock sl(lock);
    if (listings.has_value() && listings->ticket == ticket)
    {
        // An earlier change not yet taken still counts.
        if (!found.presets.has_value())
            found.presets = std::move(listings->presets);
        if (!found.userClicks.has_value())
            found.userClicks = std::move(listings->userClicks);
    }
    listings = std::move(found);
}
