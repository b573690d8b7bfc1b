/*
 * Defines one Session record, its fields at their in-class defaults.
 */
#include "door/session.h"

Session session;
