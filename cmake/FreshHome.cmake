# Empties and recreates one test program's home folder.
file(REMOVE_RECURSE ${HOME_DIR})
file(MAKE_DIRECTORY ${HOME_DIR}/.config ${HOME_DIR}/Documents)
