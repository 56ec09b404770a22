/*
 * Tells an epidemic card from the others by its scene object's tag.
 */
#include "cards/city_event_card.h"

#include "cards/card_data.h"
#include "platform/scene_object.h"

namespace wabah::cards {

bool CityEventCard::IsEpidemic() const { return Object().CompareTag(kEpidemicTag); }

}  // namespace wabah::cards
