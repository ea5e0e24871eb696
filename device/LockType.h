#pragma once

// Lock state of the device. Any lock disables editing; LOCK_CHANGES_AND_VIEW and
// LOCK_EVERYTHING also hide the values; LOCK_CHANGES_AND_MUTES and LOCK_EVERYTHING also
// disable the mute buttons.
enum LockType
{
    LOCK_NONE = 0,
    LOCK_CHANGES_ONLY = 1,
    LOCK_CHANGES_AND_VIEW = 2,
    LOCK_CHANGES_AND_MUTES = 3,
    LOCK_EVERYTHING = 4
};
constexpr int kLockTypeMax = LOCK_EVERYTHING;

// True when the lock hides the values from view.
constexpr bool lockHidesValues(int lock) { return lock == LOCK_CHANGES_AND_VIEW || lock == LOCK_EVERYTHING; }
// True when the lock also disables the mute buttons.
constexpr bool lockDisablesMutes(int lock) { return lock == LOCK_CHANGES_AND_MUTES || lock == LOCK_EVERYTHING; }
