/*
 * Builds the "where to add" confirmation request and maps the message service's answer onto
 * TWhereToAdd.
 */
#include "designer/WhereToAdd.h"

TMessageRequest WhereToAddRequest() {
    TMessageRequest request;
    request.Caption = kWhereToAddCaption;
    request.Text = QStringLiteral("Where would you like these slides added?");
    request.Type = mtConfirmation;
    request.Buttons = {mbYes, mbNo, mbCancel};
    request.DefaultButton = mbYes;
    // The box sizes its buttons to these captions.
    request.ButtonCaptions = {{mbYes, QStringLiteral("After the Selected Slide")},
                              {mbNo, QStringLiteral("After the Last Slide")},
                              {mbCancel, QStringLiteral("Cancel")}};
    return request;
}

TWhereToAdd AskWhereToAdd() {
    // Yes and No carry the renamed captions, so their results stand for "after selected" and
    // "after last".
    switch (MessageService().Show(WhereToAddRequest())) {
    case mrYes:
        return TWhereToAdd::AfterSelected;
    case mrNo:
        return TWhereToAdd::AfterLast;
    // Any other result, including a closed box, counts as Cancel.
    default:
        return TWhereToAdd::Cancel;
    }
}
