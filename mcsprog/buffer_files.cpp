// Menu keys 2 and 3: the flash image to and from a file, as many bytes as
// the model's range.
#include "support/buffer_files.h"

#include <stdio.h>

#include "mcsprog/mcsprog.h"
#include "support/keys.h"

static const char prompt[] = "ENTER FILE NAME:  ";

void read_flash_buf_from_file(void) {
  clear_screen();
  printf("*** READ FILE TO FLASH BUFFER ***\n\n");
  read_file_to_buf(prompt, flash_file_name, flash, max_flash_addr, 0xFF, 0);
}

void write_flash_buf_to_file(void) {
  clear_screen();
  printf("*** WRITE FLASH BUFFER TO FILE ***\n\n");
  write_buf_to_file(prompt, flash_file_name, flash, max_flash_addr);
}
