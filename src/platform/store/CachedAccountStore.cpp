/*
 * Puts two account stores behind one interface: the plant's is asked first, and the panel's copy
 * answers when the plant throws a PlatformError. Reads, lockout changes and the counting of wrong
 * PINs fall back this way, while add, update, setPin and remove take their result from the plant
 * alone. The copy is filled by keep(), after a cleared lockout or a new PIN that the plant has
 * accepted.
 */
#include "platform/store/CachedAccountStore.h"

#include "platform/PlatformError.h"

namespace dravon38::store {

using namespace accounts;

CachedAccountStore::CachedAccountStore(std::unique_ptr<AccountStore> plant, std::unique_ptr<AccountStore> copy)
    : plant_(std::move(plant)), copy_(std::move(copy))
{
}

// Only an exception leads to the copy. An empty answer from the plant, such as an unknown name, is
// a valid answer and is returned as it is. Both callables must return the same type, since the
// return type is deduced from them.
template <class Plant, class Copy> auto CachedAccountStore::either(Plant&& plant, Copy&& copy)
{
    try {
        return plant();
    } catch (const PlatformError&) {
        // The store is away: what this panel keeps answers; a failure of the copy says the store's reason.
        try {
            return copy();
        } catch (const PlatformError&) {
        }
        // The inner handler has ended by here, so this rethrows the plant's exception and not the
        // copy's.
        throw;
    }
}

// Reads account and verifier back from the plant, so the copy gets what is stored there. If either
// is missing, the copy is left as it was.
void CachedAccountStore::keep(std::string_view name)
{
    try {
        const auto a = plant_->account(name);
        const auto v = plant_->verifier(name);
        if (!a || !v)
            return;
        // An Account holds no verifier, so a known account needs both update and setPin, while a
        // new one gets both in one add.
        if (copy_->account(name)) {
            copy_->update(*a);
            copy_->setPin(name, *v, a->mustChangePin);
        } else {
            copy_->add(*a, *v);
        }
    } catch (const PlatformError&) {
        // The copy is a help while the store is away; the login itself went through.
    }
}

std::vector<Account> CachedAccountStore::accounts()
{
    return either([&] { return plant_->accounts(); }, [&] { return copy_->accounts(); });
}

std::optional<Account> CachedAccountStore::account(std::string_view name)
{
    return either([&] { return plant_->account(name); }, [&] { return copy_->account(name); });
}

std::optional<Account> CachedAccountStore::accountWithBadge(std::string_view badge)
{
    return either([&] { return plant_->accountWithBadge(badge); }, [&] { return copy_->accountWithBadge(badge); });
}

std::optional<PinVerifier> CachedAccountStore::verifier(std::string_view name)
{
    return either([&] { return plant_->verifier(name); }, [&] { return copy_->verifier(name); });
}

LockoutState CachedAccountStore::lockout(std::string_view name)
{
    return either([&] { return plant_->lockout(name); }, [&] { return copy_->lockout(name); });
}

StoreResult CachedAccountStore::add(const Account& account, const PinVerifier& pin)
{
    return plant_->add(account, pin);
}

StoreResult CachedAccountStore::update(const Account& account)
{
    return plant_->update(account);
}

StoreResult CachedAccountStore::setPin(std::string_view name, const PinVerifier& pin, bool mustChangePin)
{
    const StoreResult r = plant_->setPin(name, pin, mustChangePin);
    // Without this the copy would go on accepting the old PIN during an outage.
    if (r == StoreResult::Done)
        keep(name);
    return r;
}

StoreResult CachedAccountStore::setLockout(std::string_view name, const LockoutState& state)
{
    return either(
        [&] {
            const StoreResult r = plant_->setLockout(name, state);
            // A good login ends the count: the account logged in here, and is kept for an outage.
            if (r == StoreResult::Done && state == LockoutState{})
                keep(name);
            return r;
        },
        [&] { return copy_->setLockout(name, state); });
}

StoreResult CachedAccountStore::remove(std::string_view name)
{
    // The plant goes first: if it throws, the copy keeps its account too. A plant that no longer
    // knows the name still has it removed from the copy.
    const StoreResult r = plant_->remove(name);
    try {
        copy_->remove(name);
    } catch (const PlatformError&) {
    }
    return r;
}

LockoutState CachedAccountStore::countWrongPin(std::string_view name, TimePoint now, const LockoutRules& rules)
{
    return either([&] { return plant_->countWrongPin(name, now, rules); },
                  [&] { return copy_->countWrongPin(name, now, rules); });
}

} // namespace dravon38::store
