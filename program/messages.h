// Ids of the program's string table.
#pragma once

// Numbers the texts the program loads through LoadText for its boxes; IDS_TITLE gives their
// caption unless the control file names a title.
#define IDS_TITLE 1
#define IDS_UPDATE_FAILED 2
#define IDS_RESTART_NOW 3
#define IDS_CANNOT_RESTART 4
#define IDS_UPDATE_DONE 5
#define IDS_RESTART_LATER 6
#define IDS_NOTHING_TO_UPDATE 7
#define IDS_USAGE 8
#define IDS_LOG_UNWRITABLE 9
#define IDS_RESTART_TO_PUT_BACK 10
#define IDS_UNDO_DONE 11
#define IDS_UNDO_FAILED 12
#define IDS_NOTHING_TO_UNDO 13
#define IDS_UNDO_DROPPED 14
#define IDS_UNDO_RESTART_NOW 15
