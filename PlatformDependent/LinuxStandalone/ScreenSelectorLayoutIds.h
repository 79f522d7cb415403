/*
 * ScreenSelectorLayoutIds.h: every id of the layout that the code names,
 * with the class it uses the object as; the pages table
 * (ScreenSelectorPages.cpp) says which page each list, store and label
 * belongs to.  Plain string constants, so that a message can be built
 * around one and the tests can take them too.
 */
#ifndef SCREEN_SELECTOR_LAYOUT_IDS_H
#define SCREEN_SELECTOR_LAYOUT_IDS_H

/* The dialog around the pages. */
#define WINDOW_ID "screenSelectorWindow" /* a GtkWindow */
#define BANNER_ID "bannerImage"          /* a GtkImage */
#define NOTEBOOK_ID "notebook1"          /* a GtkNotebook, optional; scrolls on a small screen */
#define OK_BUTTON_ID "playButton"        /* a GtkButton, not required; the way to end the dialog */
#define CANCEL_BUTTON_ID "quitButton"    /* a GtkButton, not required; the other one */
/* Empty GtkLabels that only make room, all three optional: the outer
 * frame's label, and two between the buttons. */
#define FRAME_LABEL_ID "label1"
#define BUTTON_SPACER_ID "label2"
#define BUTTON_PLACEHOLDER_ID "placeholderLabel"

/* The input page: a GtkTreeView of its GtkListStore, and GtkLabels. */
#define INPUT_LIST_ID "inputList"
#define INPUT_STORE_ID "inputListStore"
#define INPUT_LABEL_ID "inputLabel"
#define INPUT_HINT_ID "doubleclickLabel"

/* The resolution page, with the GtkCheckButton for a window. */
#define RESOLUTION_LIST_ID "resolutionList"
#define RESOLUTION_STORE_ID "resolutionListStore"
#define RESOLUTION_LABEL_ID "screenResolutionLabel"
#define WINDOWED_BUTTON_ID "windowedCheckbutton"

/* The quality page. */
#define QUALITY_LIST_ID "qualityList"
#define QUALITY_STORE_ID "qualityListStore"
#define QUALITY_LABEL_ID "qualityLabel"

#endif /* SCREEN_SELECTOR_LAYOUT_IDS_H */
