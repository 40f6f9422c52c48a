/*
 * Registers TBCollision as a behaviour class through one template call.
 */
#include "collision/collision_startup.h"

#include "collision/collision_behaviour.h"

namespace paseo {

void RegisterCollisionModule() { RegisterBehaviourClass<TBCollision>(); }

}  // namespace paseo
