#pragma once

// Registers the scenery props (belts, launchers, the gift pool, radial layouts) so scenes can
// place them.
void RegisterPropComponents();
