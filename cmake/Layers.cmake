# The folders of our own code, bottom to top, and the folders each one may include from
# (README, Layout). Each folder is a static library linked to the ones below it; CheckLayers.cmake
# reads this table and fails the build when a file includes a folder its folder may not use.
set(LUMENVALE_LAYERS
  base platform discvideo transitions pictures model showfile compose player widgets players distribution
  designer)

set(LUMENVALE_USES_base "")
set(LUMENVALE_USES_platform base)
# Disc writing and video output sit on the platform, but only the distribution uses them: the
# layers in between may not.
set(LUMENVALE_USES_discvideo base platform)
set(LUMENVALE_USES_transitions base platform)
set(LUMENVALE_USES_pictures base platform)
set(LUMENVALE_USES_model base platform transitions pictures)
set(LUMENVALE_USES_showfile ${LUMENVALE_USES_model} model)
set(LUMENVALE_USES_compose ${LUMENVALE_USES_showfile} showfile)
set(LUMENVALE_USES_player ${LUMENVALE_USES_compose} compose)
set(LUMENVALE_USES_widgets ${LUMENVALE_USES_player} player)
set(LUMENVALE_USES_players ${LUMENVALE_USES_widgets} widgets)
set(LUMENVALE_USES_distribution ${LUMENVALE_USES_widgets} widgets discvideo)
set(LUMENVALE_USES_designer ${LUMENVALE_USES_widgets} widgets distribution)

# Programs in folders of their own above the layers: checked as a layer is, built as a program
# (no library; nothing may include them). lvtool runs the distribution's jobs from the command
# line, with no logic of its own beyond reading its arguments and printing.
set(LUMENVALE_PROGRAM_FOLDERS lvtool)
set(LUMENVALE_USES_lvtool ${LUMENVALE_USES_distribution} distribution)

# The libraries each library links directly (the rest come through them).
set(LUMENVALE_LINKS_base "")
set(LUMENVALE_LINKS_platform base)
set(LUMENVALE_LINKS_discvideo platform)
set(LUMENVALE_LINKS_transitions platform)
set(LUMENVALE_LINKS_pictures platform)
set(LUMENVALE_LINKS_model transitions pictures)
set(LUMENVALE_LINKS_showfile model)
set(LUMENVALE_LINKS_compose showfile)
set(LUMENVALE_LINKS_player compose)
set(LUMENVALE_LINKS_widgets player)
set(LUMENVALE_LINKS_players widgets)
set(LUMENVALE_LINKS_distribution widgets discvideo)
set(LUMENVALE_LINKS_designer distribution)
